#pragma once
// The member messages part of kivo-bench (see bench/README.md).

#include <QString>

// Agreements 1..20 and every benchmark customer as a member of one of them.
void PrepararMensagens(const QString& produto, qint64 clientes);
// A message file of `linhas` lines for those agreements.
void GerarMensagens(const QString& arquivo, qint64 linhas, qint64 clientes);
