#pragma once
// Numbers as the partners' files write them. The member and loyalty files
// come from Windows workstations set to Brazilian Portuguese, whose decimal
// separator is the comma ("150,50"); the comma layout of another card
// issuer writes a dot ("150.50"). Both mean 150.5.

#include <QString>
#include <optional>

// The number in `texto` (blanks around it ignored) with `separadorDecimal`
// as the decimal separator: an optional sign, digits, and optionally the
// separator followed by digits. The other of "," and "." may group
// thousands ("1.234,56") only in groups of three. Anything else, an empty
// text or a number too large to hold is no number (nullopt): "150.50" with
// the comma as separator is not read as 15050.
std::optional<double> LerDecimal(const QString& texto, QChar separadorDecimal);
inline std::optional<double> LerDecimalVirgula(const QString& texto) { return LerDecimal(texto, u','); }
inline std::optional<double> LerDecimalPonto(const QString& texto) { return LerDecimal(texto, u'.'); }

// The whole number a text begins with, the way the system reads a code
// such as a sale plan ("12abc" is 12, a text without one is 0).
qint64 NumeroInicial(const QString& texto);
