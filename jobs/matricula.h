#pragma once
// Registration numbers (MATRICULA) are compared as 8-character texts: the
// stored value left-padded with "0" to eight characters must equal the
// registration looked for, so that a stored 123 and a stored 00000123 both
// answer to 00000123.
//
// Padding the stored column inside the statement would make the database
// pad every member of the agreement before it can compare. The look-up is
// written the other way round: the few stored values that pad to the
// registration are listed, and the column is compared with that list, which
// the index on (CD_EMP, CD_CONV, MATRICULA) serves.

#include "db/comandosql.h"

#include <QString>
#include <QStringList>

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

// `coluna IN (...)` over FormasMatricula, through the dialect's case rule;
// a condition that is false when there is no form.
ComandoSql CondicaoMatricula(const QString& coluna, const QString& matricula);
