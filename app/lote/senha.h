#pragma once
// Where a scheduled runner finds its password without it ever being an
// argument (which any user sees in ps) or sitting in a unit file: a file of
// its own, or the credential systemd hands to the service.

#include <QString>
#include <optional>

// The name of the credential read from $CREDENTIALS_DIRECTORY
// (LoadCredential=kivo-senha:/etc/kivo/senha-lote in the unit).
inline const QString NomeCredencialSenha = QStringLiteral("kivo-senha");

// The password held in a file: its first line, without the line end. The
// file must be a regular file that users other than its owner and group
// cannot read; otherwise nullopt with the reason in *erro, and the password
// is not read at all.
std::optional<QString> LerSenhaDeArquivo(const QString& caminho, QString* erro);

// $CREDENTIALS_DIRECTORY/kivo-senha when the variable is set and the file
// exists; empty otherwise.
QString ArquivoCredencialSenha();
