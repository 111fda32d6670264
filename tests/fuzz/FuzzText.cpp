// The text routines the program runs on typed and imported texts.
#include "FuzzInput.h"
#include "core/ZovFunctions.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzz::text(data, size);
    const QChar separator = text.isEmpty() ? QLatin1Char(';') : text.at(0);
    SplitText(text, separator);
    TxtToInt(text);
    TxtToFloat(text, 0);
    TrimText(text);
    DigitsOnly(text);
    EscapeQuotes(text);
    TxtAfterColonToInt(text);
    ReadWordsDate(text);
    RomanToInt(text);
    IncNumberString(text);
    try {
        WordsToDate(text);
    } catch (const std::exception &) {
    }
    return 0;
}
