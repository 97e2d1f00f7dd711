#pragma once
// Registration numbers (MATRICULA) of agreement members. The system compares
// them as 8-character texts left-padded with "0"; the stored values are
// whatever each partner sent over the years: shorter, longer, with letters.

#include "db/comandosql.h"

#include <QString>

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
