#pragma once
// Registration numbers (MATRICULA) of agreement members. The system compares
// them as 8-character texts left-padded with "0"; the stored values are
// whatever each partner sent over the years: shorter, longer, with letters.

#include "db/comandosql.h"

#include <QString>
#include <QStringList>
#include <optional>

// The last 8 characters of "00000000" followed by the trimmed value: 123
// gives 00000123, 1234567890 gives 34567890.
QString PreencherMatricula(const QString& matricula);

// A condition true exactly for the rows whose `coluna`, left-padded with "0"
// to 8 characters, equals `matricula8` (an 8-character padded value) under
// the case rule. Written as the list of the stored forms that pad to it
// (00000123, 0000123, ... 123) so the index on the column serves it: the
// padded comparison itself reads every member of the agreement. A number
// with letters still reads the agreement's members on the products whose
// case rule folds the column (SQLite, PostgreSQL).
ComandoSql CondicaoMatricula(const QString& coluna, const QString& matricula8);
// The stored values CondicaoMatricula compares `matricula8` with by plain
// equality ("coluna IN (...)"), an empty list when it finds nobody;
// nullopt when it needs the padded comparison or the case rule instead.
// For look-ups of many registrations joined to a list of these values.
std::optional<QStringList> FormasMatriculaIguais(const QString& matricula8);

// True when CondicaoMatricula finds nobody whatever is stored ("1 = 0"):
// an empty registration, or one shorter than any padded value (without a
// trailing blank, which some servers ignore).
bool MatriculaNaoAchaNinguem(const QString& matricula8);

// True, with the stored forms in `formas`, when CondicaoMatricula compares
// the column with them as they are ("coluna IN (...)": a registration
// without letters, eight characters or longer); false when it is anything
// else (nobody, the padded comparison, the case rule). A list of the group's
// registrations joined to the members can then stand for the look-ups.
bool FormasComparadasComoSao(const QString& matricula8, QList<ValorSql>& formas);

// The text without the blanks at its ends (tabs stay, as in the line read).
QString AparaBrancos(const QString& texto);

// The registration field of a messages line: blanks trimmed, and when it is a
// number (digits only) written with at least eight digits ("123" gives
// "00000123", "123456789" stays). Anything else is kept as typed.
QString MatriculaOitoDigitos(const QString& campo);

// The stored values that pad to `matricula`: for eight characters the value
// itself and each shorter form without some of its leading zeros ("00000123"
// gives 00000123, 0000123, ..., 123); for more than eight the value itself;
// for fewer than eight none, since no padded value is that short. An empty
// registration matches nothing.
QStringList FormasMatricula(const QString& matricula);
