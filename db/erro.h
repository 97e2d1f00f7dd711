#pragma once
// The pending failure of the last routine that reported one, in the manner
// of the management system's other programs: a routine that returns false
// leaves its number, source and description here for the caller to copy into
// an occurrence or to hand to TrataErro.

#include <QString>

namespace CodigoErro {
// The database rejected the statement (syntax, constraint, missing table...).
constexpr int ComandoRejeitado = -2147217900;
// Generic provider failure: connection lost or unreachable.
constexpr int FalhaGenerica = -2147467259;
// A null read from the database was used as a value.
constexpr int CampoNulo = 94;
// A file that should hold a picture is not valid.
constexpr int ArquivoInvalido = 481;
// An object was asked for a member it does not have; never reported.
constexpr int MembroInexistente = 438;
// Input/output failures of files (open, read, write).
constexpr int FalhaArquivo = 75;
// A number too large to be held.
constexpr int Estouro = 6;
// Memory ran out.
constexpr int MemoriaInsuficiente = 7;
// A failure of the program itself that has no number of its own.
constexpr int ErroInterno = 51;
}

struct ErroPendente {
    int numero = 0;
    QString origem;
    QString descricao;

    bool existe() const { return numero != 0; }
    void definir(int n, const QString& o, const QString& d) { numero = n; origem = o; descricao = d; }
    void limpar() { numero = 0; origem.clear(); descricao.clear(); }
};

// The one pending failure of the process (single-threaded by design).
ErroPendente& Err();

// The error handler lives above this layer (it asks the operator through the
// error dialog); the data-access helpers reach it only through this hook,
// which the programs and the tests install (InstalarTrataErro). Without one
// installed, a failure is answered "cancel": nothing runs again.
using TratadorFalha = bool (*)(bool cancelar, bool repetir, bool desfazer);
void DefinirTratadorFalha(TratadorFalha tratador);
// Hands the pending failure to the installed handler; true means "run the
// failing step again".
bool TratarFalha(bool cancelar, bool repetir, bool desfazer);
