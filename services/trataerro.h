#pragma once
// The central error handler: classifies the pending failure, asks the
// operator through the error dialog (GLB_ERR_SIST in the windows) and hands
// the answer back. True means "run the failing step again".

#include "db/operador.h"

#include <QString>

// The text of the dialog's message box for a failure number.
QString ClassificarErro(int numero);
// The detail line: number, " - ", description.
QString DetalheErro(int numero, const QString& descricao);

// cancelar / repetir enable those answers; desfazer rolls back the open
// transaction of the connection before asking. "ABORTAR" ends the program.
bool TrataErro(bool cancelar, bool repetir, bool desfazer);

// Makes TrataErro the handler the data-access helpers call on a failure.
// Every program and test support installs it at start.
void InstalarTrataErro();
