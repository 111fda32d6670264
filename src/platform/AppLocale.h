#pragma once

namespace platform {

// The program writes dates as dd.MM.yyyy and numbers with a decimal comma whatever the machine's
// own locale is, so every "system format" text comes out the same on every workstation.
void applyUkrainianLocale();

}  // namespace platform
