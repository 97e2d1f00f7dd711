#pragma once
// The login check shared by the login window and the command-line runner.

#include <QString>

enum class ResultadoLogin {
    CodigoNaoInformado, // "Código do Usuário deve ser informado."
    NaoAutorizado,      // " Usuário não Autorizado!"
    SenhaInvalida,      // "Senha inválida!"
    Aceito
};

// The message for a refused login (empty for Aceito).
QString MensagemLogin(ResultadoLogin resultado);

// Checks the user code (digits only) and the password against GLB_USU.
// Accepted: LoginConfirmado, CodigoUsuario and NomeUsuario are set.
ResultadoLogin ConferirUsuario(const QString& codigo, const QString& senha);

// After an accepted login: reopens the connection (closed by the login
// window's unload), sets CodigoFilial to 504 and reports whether the branch
// belongs to an economic group. False means "Filial sem vinculação à grupo
// econômico." is due; the login stays accepted either way.
bool ConcluirLogin();
inline QString MensagemFilialSemGrupo() { return QStringLiteral("Filial sem vinculação à grupo econômico."); }
