#pragma once
// The member import in the benchmark: one agreement with its members on
// the benchmark database, and member files shaped like a company's.

#include <QString>

// Agreement 901 (it produces cards) with `membros` members taken from the
// benchmark's customers, a second agreement whose dismissed and active
// members the mixed file names, and the right to deactivate absent
// members for the benchmark's user. `maiorArquivo`: lines of the largest
// mixed file, which moves one dismissed customer per twenty lines.
void PrepararConveniados(const QString& produto, qint64 clientes, qint64 membros, qint64 maiorArquivo);

// `Novos`: members no one has yet. `Existentes`: members of the agreement
// (each twice when the file is longer than the agreement). `Misto`: both,
// and every occurrence kind of the job, for a run with --corrigir-vinculo
// and --desativar; its last line is an ordinary member, so the
// deactivation runs.
enum class ArquivoConveniados { Novos, Existentes, Misto };
QString NomeArquivoConveniados(ArquivoConveniados tipo);
void GerarConveniados(const QString& arquivo, qint64 linhas, ArquivoConveniados tipo, qint64 membros, qint64 maiorArquivo);
