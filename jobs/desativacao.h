#pragma once
// The dismissal of the members of an agreement that a member file no longer
// lists: those absent from the file's presence table are marked dismissed
// and filed in a dismissal batch for the agreement's web portal.

#include <QString>
#include <functional>

// The presence table the member import fills during a file.
inline const QString TabelaPresencaConveniados = QStringLiteral("RC_CONV_TMP");

inline const QString TextoUsuarioNaoHabilitado = QStringLiteral("Usuário não habilitado a efetuar este procedimento.");

// Whether the logged-in user may run the guarded procedure 252
// ("IMPORTAÇÃO - DESATIVAR O CONVENIADO CASO NÃO SEJA LOCALIZADO NO
// SISTEMA"). The one place where the deactivation asks for the right;
// replaceable (tests, a supervisor's authorization).
using PermissaoDesativacao = std::function<bool()>;
PermissaoDesativacao& PermissaoDesativarAusentes();
// The answer the system gives when nothing replaced it.
bool PermissaoPadraoDesativacao();

enum class ResultadoDesativacao {
    Concluida,
    Recusada, // the user lacks the right: the box was shown, nothing changed
    Falhou    // a statement failed: the failure is in Err()
};

// Dismisses the agreement's members absent from the presence table, files
// the batch, lists in it the members never listed before and drops the
// presence table. `cidade` is the city code of the agreement's company; the
// members are listed only when it is greater than 0.
ResultadoDesativacao DesativarConveniadosAusentes(qint64 convenio, double cidade);
