#include "db/estado.h"

#include <QSqlDatabase>

EstadoGlobal& Global()
{
    // Qt's registry of connections is a static of its own, and the shared
    // connection still looks itself up there when it is destroyed at exit:
    // created first, the registry is destroyed after it.
    static const bool registroCriado = (QSqlDatabase::contains(QString()), true);
    Q_UNUSED(registroCriado);
    static EstadoGlobal estado;
    return estado;
}

VersaoAplicacao Versao()
{
    return {KIVO_VERSAO_MAIOR, KIVO_VERSAO_MENOR, KIVO_VERSAO_REVISAO};
}

QString TextoVersao()
{
    const VersaoAplicacao v = Versao();
    return QStringLiteral("%1.%2.%3").arg(v.maior).arg(v.menor).arg(v.revisao);
}
