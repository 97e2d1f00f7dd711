#pragma once
// What the run frame's sources share among themselves (execucao.cpp, the
// frame; grupolinhas.cpp, the group commit). Not for the jobs.

#include "db/erro.h"
#include "jobs/execucao.h"

// Tells the observer, if a test program installed one, where a line stands.
void NotificarExecucao(PontoExecucao ponto, qint64 linha);

// The failure of the look-up that stopped the running line: the frame
// offers to run the line again while it is still the pending failure once
// the line is undone.
ErroPendente& FalhaConsultaDaLinha();
