#pragma once

namespace platform {

// The program writes dates as dd.MM.yyyy and numbers with a decimal comma whatever the machine's
// own locale is, so every "system format" text comes out the same on every workstation.
void applyUkrainianLocale();

// Qt's own dialogs and texts (file and print dialogs, the XML reader's errors) in Ukrainian, from
// the system's Qt translations; false when they are not installed (they then stay English).
// Call once the application object exists.
bool installQtTranslations();

}  // namespace platform
