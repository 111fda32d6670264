#pragma once

#include <QString>

namespace platform {

// The program writes dates as dd.MM.yyyy and numbers with a decimal comma whatever the machine's
// own locale is, so every "system format" text comes out the same on every workstation. Also
// fixes the machine's time zone for the process (see the definition); call it before any thread
// starts.
void applyUkrainianLocale();

// Qt's own dialogs and texts (file and print dialogs, the XML reader's errors) in Ukrainian, from
// the system's Qt translations; false when they are not installed (they then stay English).
// Call once the application object exists.
bool installQtTranslations();

// A number as the program writes it: up to 15 significant digits, the decimal comma, no
// thousands separators ("0,25", "12345,6").
QString numberText(double value);

}  // namespace platform
