#pragma once
// The login check shared by the login window and the command-line runner.

#include <QString>
#include <chrono>
#include <functional>

enum class ResultadoLogin {
    CodigoNaoInformado, // "Código do Usuário deve ser informado."
    NaoAutorizado,      // " Usuário não Autorizado!"
    SenhaInvalida,      // "Senha inválida!"
    Aceito
};

// The message for a refused login (empty for Aceito).
QString MensagemLogin(ResultadoLogin resultado);

// Checks the user code (digits only) and the password against GLB_USU.
// Accepted: LoginConfirmado, CodigoUsuario and NomeUsuario are set. A code
// that no user can have (more than a 32-bit code holds) is refused like an
// unknown user. A refused user or password is answered only after
// EsperaLoginRecusado, as login(1) does, so guessing costs time.
ResultadoLogin ConferirUsuario(const QString& codigo, const QString& senha);

constexpr std::chrono::milliseconds EsperaLoginRecusado {2000};
// How the login waits after a refusal: by default the window keeps
// repainting while the time passes. Tests install one that only records
// the wait; an empty function restores the default.
using FuncaoEspera = std::function<void(std::chrono::milliseconds)>;
void DefinirEsperaLogin(FuncaoEspera espera);
// That wait, for every refused password: the login's, and the supervisor's
// in an authorization, so that guessing costs the same time in both.
void EsperarRecusaSenha();

// After an accepted login: reopens the connection (closed by the login
// window's unload), sets CodigoFilial to 504 and reports whether the branch
// belongs to an economic group. False means "Filial sem vinculação à grupo
// econômico." is due; the login stays accepted either way.
bool ConcluirLogin();
inline QString MensagemFilialSemGrupo() { return QStringLiteral("Filial sem vinculação à grupo econômico."); }
