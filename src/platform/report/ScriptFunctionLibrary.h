#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace report {

// One function a library offers to report scripts, as the designer lists it.
struct ScriptFunctionInfo {
    QString name;          // "DateWrite"
    QString declaration;   // "Function DateWrite(D: TDateTime): String"
    QString help;          // the help line shown with it
    QString category;      // "ZOV функции"
};

// How the values of a type name a library declares are held.
enum class ScriptValueKind { Integer, Boolean, Float, Char, String, Variant, Array, Constructor };

struct ScriptTypeInfo {
    QString name;          // "Extended"
    ScriptValueKind kind;
};

// A named value every script sees, read only.
struct ScriptConstantInfo {
    QString name;          // "True"
    QString type;          // one of the library's type names
    QVariant value;
};

// A set of functions registered into every report script. The script host calls `call` with the
// arguments converted from the script's values; a function that fails throws (std::exception);
// the host turns that into a script error.
class ScriptFunctionLibrary {
public:
    virtual ~ScriptFunctionLibrary() = default;
    virtual QList<ScriptFunctionInfo> functions() const = 0;
    // The type names its declarations use, and its constants; registered before its functions.
    virtual QList<ScriptTypeInfo> types() const { return {}; }
    virtual QList<ScriptConstantInfo> constants() const { return {}; }
    virtual QVariant call(const QString &name, const QVariantList &arguments) = 0;
};

// Libraries registered once at start; every script host offers all of them.
void registerScriptLibrary(ScriptFunctionLibrary *library);
void unregisterScriptLibrary(ScriptFunctionLibrary *library);
QList<ScriptFunctionLibrary *> scriptLibraries();

}  // namespace report
