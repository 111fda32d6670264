// The text routines the program runs on typed and imported texts.
#include "FuzzInput.h"
#include "core/ZovFunctions.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzz::text(data, size);
    const QChar separator = text.isEmpty() ? QLatin1Char(';') : text.at(0);
    // Conversion errors (EConvertError) are the routines' answer to a text they cannot read.
    const auto run = [](auto &&call) {
        try {
            call();
        } catch (const std::exception &) {
        }
    };
    run([&] { SplitText(text, separator); });
    run([&] { TxtToInt(text); });
    run([&] { TxtToFloat(text, 0); });
    run([&] { TrimText(text); });
    run([&] { DigitsOnly(text); });
    run([&] { EscapeQuotes(text); });
    run([&] { TxtAfterColonToInt(text); });
    run([&] { ReadWordsDate(text); });
    run([&] { WordsToDate(text); });
    run([&] { RomanToInt(text); });
    run([&] { IncNumberString(text); });
    return 0;
}
