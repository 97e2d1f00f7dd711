#pragma once
// Loyalty customer loads in the benchmark (full and partial layouts): the
// data their occurrences need and their files.

#include "bench/medicao.h"

#include <QList>
#include <QString>
#include <memory>

// On the database kivo-bench prepared (customers from code 100 with a card
// each): adds cities, classes and the customers the occurrences need
// (`adocoes` customers without a card to be adopted through their CPF).
void PrepararFidelidade(qint64 adocoes);
// Adoptions enough for one mixed file of every size.
qint64 AdocoesFidelidade(const QList<qint64>& tamanhos);

// Existing customers' cards; new partner cards and CPFs; a mix with every
// occurrence kind.
enum class ArquivoFidelidade { Existentes, Novos, Misto };
QString NomeArquivoFidelidade(ArquivoFidelidade tipo);

class GeradorFidelidade {
public:
    GeradorFidelidade(qint64 clientes, qint64 adocoes);
    ~GeradorFidelidade();
    // A file of `linhas` lines; `parcial`: the partial layout (card, name,
    // CPF and class). Counters run across files, so no two files create
    // the same customer or card.
    void gerar(const QString& arquivo, qint64 linhas, ArquivoFidelidade tipo, bool parcial);

private:
    class Gerador;
    std::unique_ptr<Gerador> m_gerador;
};
