#pragma once
// A result set read to its end as soon as the statement runs (a client-side
// cursor). Reading everything at once also finishes the statement, which
// matters on SQLite: an open read pins the write-ahead log.

#include <QList>
#include <QStringList>
#include <QVariant>

class Registros {
public:
    void limpar();
    void definir(QStringList campos, QList<QVariantList> linhas);

    bool eof() const { return m_posicao >= m_linhas.size(); }
    int contagem() const { return int(m_linhas.size()); }
    void primeiro() { m_posicao = 0; }
    void proximo() { if (m_posicao < m_linhas.size()) ++m_posicao; }

    int quantidadeCampos() const { return int(m_campos.size()); }
    const QStringList& nomesCampos() const { return m_campos; }
    const QList<QVariantList>& linhas() const { return m_linhas; }

    // Field of the current row by (case-insensitive) name or position; an
    // invalid QVariant when past the end or the field does not exist.
    QVariant campo(const QString& nome) const;
    QVariant campo(int indice) const;
    int indiceCampo(const QString& nome) const;

private:
    QStringList m_campos;
    QList<QVariantList> m_linhas;
    qsizetype m_posicao = 0;
};

// The number a value holds, read the way the system always reads numbers: a
// null or empty value is 0, text is read up to the first character that
// cannot continue a number ("12abc" is 12, "2,5" is 2), with "." as the
// decimal point.
double ValorNumerico(const QVariant& valor);
double ValorNumerico(const QString& texto);
// The same, telling whether the number the text begins with is too large
// to be held ("1e999"): the value is then 0 and *estouro true, so that a
// caller about to write it can refuse it instead of writing 0.
double ValorNumerico(const QString& texto, bool* estouro);
// True when the value is null (or absent).
bool EhNulo(const QVariant& valor);
