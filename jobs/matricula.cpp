#include "jobs/matricula.h"

#include "db/estado.h"

#include <QList>
#include <QStringList>

QString PreencherMatricula(const QString& matricula)
{
    return (QStringLiteral("00000000") + matricula.trimmed()).right(8);
}

ComandoSql CondicaoMatricula(const QString& coluna, const QString& matricula8)
{
    // A stored value of 8 characters or more is not padded, so only the
    // value itself matches; a shorter one gains as many zeros as it lacks,
    // so it matches when it is the wanted value without some of its leading
    // zeros (all of them: the empty text pads to 00000000). A wanted value
    // of another length does not come from PreencherMatricula; it gets the
    // padded comparison as it is written.
    const Dialeto& dialeto = Global().Conexao.dialeto();
    if (matricula8.size() != 8)
        return dialeto.textoIgual(dialeto.preencherZerosEsquerda(coluna, 8), ValorSql::texto(matricula8));
    QList<ValorSql> formas{ValorSql::texto(matricula8)};
    {
        for (qsizetype i = 0; i < matricula8.size() && matricula8[i] == u'0'; ++i) {
            const QString forma = matricula8.mid(i + 1);
            if (forma.isEmpty() && Global().Conexao.produto() == Produto::Oracle)
                break; // the empty text is NULL there, and NULL pads to nothing
            formas << ValorSql::texto(forma);
        }
    }
    // Digits have no letter case: a number without letters is compared as
    // it is, which keeps the column's index usable on every product (the
    // case-folding forms of the case rule hide the column from its index).
    // Only a number with letters pays for the case rule.
    bool letras = false;
    for (QChar c : matricula8)
        letras = letras || c.toUpper() != c.toLower();
    if (!letras) {
        QStringList marcas;
        for (qsizetype i = 0; i < formas.size(); ++i)
            marcas << QStringLiteral("?");
        return ComandoSql(QStringLiteral("%1 IN (%2)").arg(coluna, marcas.join(u',')), formas);
    }
    return dialeto.textoEmLista(coluna, formas);
}
