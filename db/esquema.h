#pragma once
// Runs a schema file (schema/<product>.sql) statement by statement. A
// statement ends with ";" at the end of a line; "--" lines are comments.

#include <QString>

class ConexaoBanco;

// Returns false with Err() set at the first statement that fails.
bool CarregarEsquema(ConexaoBanco& conexao, const QString& arquivo, QString* comandoFalho = nullptr);
// The schema file of a product, under `pasta` (schema/ of the sources or
// of the installation).
QString ArquivoEsquema(const QString& pasta, const QString& tipoBanco);
