#pragma once
// Declension of personal names for printed documents (part of the ZovFunctions unit).
//
// A full name is "surname first-name patronymic" separated by blanks. The gender is never stored:
// it is guessed from the patronymic's last letter, so a name without a patronymic declines as a
// man in the dative and as a woman in the genitive. Endings are matched case-sensitively against
// fixed tables; a word that no row fits is returned trimmed but otherwise as it stands.

#include <QString>

// Up to three persons in one text ("Петренко Іван Іванович Коваль Ганна Петрівна"), each declined
// into the dative and joined by " та ". Notes in parentheses are dropped.
QString FullNameDative(const QString &text);

// One person in the genitive. Texts of fewer than three words are returned trimmed, undeclined.
QString FullNameGenitive(const QString &text);

// Surname with initials: flag 0 puts the initials first ("І. І. Петренко"), any other flag puts
// the surname first ("Петренко І. І.").
QString FamilyInitials(const QString &text, int flag);

QString SurnameDative(const QString &surname, const QString &patronymic);
QString SurnameGenitive(const QString &surname, const QString &patronymic);
QString FirstNameDative(const QString &firstName);
QString FirstNameGenitive(const QString &firstName);
QString PatronymicDative(const QString &patronymic);
QString PatronymicGenitive(const QString &patronymic);
