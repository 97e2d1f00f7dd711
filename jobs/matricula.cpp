#include "jobs/matricula.h"

#include "db/dialeto.h"
#include "db/estado.h"

namespace {

constexpr int TamanhoMatricula = 8;

bool soDigitos(const QString& t)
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
    if (!soDigitos(t))
        return t;
    // As the number it writes: leading zeros beyond the eight go.
    qsizetype i = 0;
    while (i < t.size() - 1 && t[i] == u'0')
        ++i;
    return t.mid(i).rightJustified(TamanhoMatricula, u'0');
}

QStringList FormasMatricula(const QString& matricula)
{
    // A padded value is never shorter than eight characters (trailing
    // blanks aside, which the comparison ignores where the server does).
    // A stored null pads to an empty text, but an empty registration is no
    // registration: it finds nobody rather than the members without one.
    if (matricula.size() < TamanhoMatricula)
        return {};
    if (matricula.size() > TamanhoMatricula)
        return {matricula};
    QStringList formas{matricula};
    for (qsizetype i = 0; i < matricula.size() && matricula[i] == u'0'; ++i)
        formas << matricula.mid(i + 1);
    return formas;
}

ComandoSql CondicaoMatricula(const QString& coluna, const QString& matricula)
{
    QList<ValorSql> valores;
    for (const QString& f : FormasMatricula(matricula))
        valores << ValorSql::texto(f);
    return Global().Conexao.dialeto().textoEmLista(coluna, valores);
}
