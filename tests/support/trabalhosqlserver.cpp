/*
 * Runs a job against a scripted SqlServerSimulado and returns what it recorded.
 */
#include "trabalhosqlserver.h"

QStringList RodarNoSqlServer(const EntradaTrabalho& entrada, const RoteiroSqlServer& roteiro, PainelImportacao& painel,
                             EstadoExecucao* estado)
{
    SqlServerSimulado sim;
    if (roteiro)
        roteiro(sim);
    // Used when the caller passes no state.
    EstadoExecucao proprio;
    RodarTrabalho(entrada, painel, estado ? *estado : proprio);
    return sim.comandos;
}
