#pragma once
// Field normalisation and document-number checks shared by the jobs.

#include <QString>

// The decimal digits of the text, in order.
QString ExtraiDigitos(const QString& texto);
// Accented and special characters folded to plain letters and blanks (the
// apostrophe included, so a folded text never breaks an SQL literal).
QString RetiraCaracteresEspeciais(const QString& texto);
// A person's name as the member import compares it: folded as a new
// customer's name is stored, every run of blanks made one, trimmed, and in
// upper case. "José  D'Ávila " and the stored "JOSE D AVILA" compare equal.
QString NomeComparavel(const QString& nome);
// Luhn check digit (0..9) of the first 16 characters. Characters that are
// not digits make *ok false (and the result 0); the jobs pass digits only.
quint8 CalculaDigitoCartao(const QString& texto, bool* ok = nullptr);
// "True", "False", or "" when a character read as a digit is not one (a
// plain box with the conversion failure is shown then).
QString ValidaCpf(const QString& texto);
QString ValidaCnpj(const QString& texto);
// True only for a valid document; 16 characters go to the CNPJ check, any
// other length to the CPF check. Unless `silencioso`, a failure is shown.
bool ValidaCgcCpf(const QString& documento, bool silencioso);
