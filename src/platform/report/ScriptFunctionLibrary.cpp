/*
 * Keeps registered libraries in one function-local static list, ignoring null and repeated
 * pointers; the list never deletes them, and scriptLibraries returns it by value.
 */
#include "ScriptFunctionLibrary.h"

namespace report {

namespace {
QList<ScriptFunctionLibrary *> &libraries()
{
    static QList<ScriptFunctionLibrary *> list;
    return list;
}
}  // namespace

void registerScriptLibrary(ScriptFunctionLibrary *library)
{
    if (library && !libraries().contains(library))
        libraries().append(library);
}

void unregisterScriptLibrary(ScriptFunctionLibrary *library)
{
    libraries().removeAll(library);
}

QList<ScriptFunctionLibrary *> scriptLibraries()
{
    return libraries();
}

}  // namespace report
