#include "jobs/matricula.h"

#include "db/estado.h"

#include <QList>
#include <QStringList>

QString PreencherMatricula(const QString& matricula)
{
    return (QStringLiteral("00000000") + matricula.trimmed()).right(8);
}

namespace {

// The stored forms that pad to `matricula8`, as compared by value (the
// empty text is NULL on Oracle, and NULL pads to nothing).
QList<ValorSql> formasValores(const QString& matricula8)
{
    QList<ValorSql> formas;
    for (const QString& forma : FormasMatricula(matricula8)) {
        if (forma.isEmpty() && Global().Conexao.produto() == Produto::Oracle)
            break;
        formas << ValorSql::texto(forma);
    }
    return formas;
}

bool temLetras(const QString& texto)
{
    for (QChar c : texto)
        if (c.toUpper() != c.toLower())
            return true;
    return false;
}

// A longer wanted value can only be a stored value of the same length,
// which padding leaves as it is: the plain comparison says the same and
// keeps the index (a trailing blank, which some servers ignore, keeps the
// padded comparison).
bool matriculaLonga(const QString& matricula8)
{
    return matricula8.size() > 8 && !matricula8.endsWith(u' ');
}

} // namespace

bool FormasComparadasComoSao(const QString& matricula8, QList<ValorSql>& formas)
{
    formas.clear();
    if (matricula8.isEmpty() || (matricula8.size() != 8 && !matriculaLonga(matricula8)) || temLetras(matricula8))
        return false;
    formas = formasValores(matricula8);
    return true;
}

bool MatriculaNaoAchaNinguem(const QString& matricula8)
{
    // A shorter one can never equal a padded value: that has at least 8
    // characters (a null pads to the empty text) on every product, so the
    // padded comparison, which no index serves and so reads the whole
    // agreement, would only say no more slowly. A trailing blank, which some
    // servers ignore, keeps it.
    return matricula8.isEmpty() || (matricula8.size() < 8 && !matricula8.endsWith(u' '));
}

ComandoSql CondicaoMatricula(const QString& coluna, const QString& matricula8)
{
    // An empty registration is no registration: it finds nobody, not the
    // members stored without one (a null pads to the empty text).
    if (MatriculaNaoAchaNinguem(matricula8))
        return ComandoSql(QStringLiteral("1 = 0"));
    // A stored value of 8 characters or more is not padded, so only the
    // value itself matches; a shorter one gains as many zeros as it lacks,
    // so it matches when it is the wanted value without some of its leading
    // zeros (all of them: the empty text pads to 00000000). A shorter
    // wanted value does not come from PreencherMatricula (see below).
    const Dialeto& dialeto = Global().Conexao.dialeto();
    if (matricula8.size() != 8 && !matriculaLonga(matricula8))
        return dialeto.textoIgual(dialeto.preencherZerosEsquerda(coluna, 8), ValorSql::texto(matricula8));
    // Digits have no letter case: a number without letters is compared as
    // it is, which keeps the column's index usable on every product (the
    // case-folding forms of the case rule hide the column from its index).
    // Only a number with letters pays for the case rule.
    QList<ValorSql> formas;
    if (FormasComparadasComoSao(matricula8, formas)) {
        QStringList marcas;
        for (qsizetype i = 0; i < formas.size(); ++i)
            marcas << QStringLiteral("?");
        return ComandoSql(QStringLiteral("%1 IN (%2)").arg(coluna, marcas.join(u',')), formas);
    }
    return dialeto.textoEmLista(coluna, formasValores(matricula8));
}

// The message file's reading of a registration.

namespace {
constexpr int TamanhoMatriculaMensagem = 8;
bool soDigitosMensagem(const QString& t)
{
    if (t.isEmpty())
        return false;
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}
} // namespace

QString AparaBrancos(const QString& texto)
{
    qsizetype ini = 0;
    qsizetype fim = texto.size();
    while (ini < fim && texto[ini] == u' ')
        ++ini;
    while (fim > ini && texto[fim - 1] == u' ')
        --fim;
    return texto.mid(ini, fim - ini);
}

QString MatriculaOitoDigitos(const QString& campo)
{
    const QString t = AparaBrancos(campo);
    if (!soDigitosMensagem(t))
        return t;
    // As the number it writes: leading zeros beyond the eight go.
    qsizetype i = 0;
    while (i < t.size() - 1 && t[i] == u'0')
        ++i;
    return t.mid(i).rightJustified(TamanhoMatriculaMensagem, u'0');
}

QStringList FormasMatricula(const QString& matricula)
{
    // A padded value is never shorter than eight characters (trailing
    // blanks aside, which the comparison ignores where the server does).
    // A stored null pads to an empty text, but an empty registration is no
    // registration: it finds nobody rather than the members without one.
    if (matricula.size() < TamanhoMatriculaMensagem)
        return {};
    if (matricula.size() > TamanhoMatriculaMensagem)
        return {matricula};
    QStringList formas{matricula};
    for (qsizetype i = 0; i < matricula.size() && matricula[i] == u'0'; ++i)
        formas << matricula.mid(i + 1);
    return formas;
}

std::optional<QStringList> FormasMatriculaIguais(const QString& matricula8)
{
    if (MatriculaNaoAchaNinguem(matricula8))
        return QStringList();
    QList<ValorSql> formas;
    if (!FormasComparadasComoSao(matricula8, formas))
        return std::nullopt;
    QStringList r;
    for (const ValorSql& f : std::as_const(formas))
        r << f.valor().toString();
    return r;
}
