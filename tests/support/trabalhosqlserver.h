#pragma once
// A job run under the SQL Server dialect with no server (see
// sqlserversimulado.h): the test says what the server refuses and what it
// answers, and gets back every statement the job sent.

#include "support/trabalhoteste.h"
#include "support/sqlserversimulado.h"

#include <functional>

// Sets up the simulated server before the job starts: refusals and canned
// answers (SqlServerSimulado::recusar, responder, ...), in the order their
// rules are to be tried.
using RoteiroSqlServer = std::function<void(SqlServerSimulado&)>;

// Runs the job of `entrada` (RodarTrabalho) on the shared connection handed
// to a simulated SQL Server set up by `roteiro`. What the job reports goes
// to `painel` (and `estado`, when given); the result is every statement it
// sent, in order, its transaction control included. The real connection is
// back when it returns.
QStringList RodarNoSqlServer(const EntradaTrabalho& entrada, const RoteiroSqlServer& roteiro, PainelImportacao& painel,
                             EstadoExecucao* estado = nullptr);
