#include "services/login.h"

#include "db/codificador.h"
#include "db/configuracao.h"
#include "db/estado.h"
#include "db/sql.h"

QString MensagemLogin(ResultadoLogin r)
{
    switch (r) {
    case ResultadoLogin::CodigoNaoInformado: return QStringLiteral("Código do Usuário deve ser informado.");
    case ResultadoLogin::NaoAutorizado: return QStringLiteral(" Usuário não Autorizado!");
    case ResultadoLogin::SenhaInvalida: return QStringLiteral("Senha inválida!");
    case ResultadoLogin::Aceito: break;
    }
    return {};
}

ResultadoLogin ConferirUsuario(const QString& codigo, const QString& senha)
{
    bool numerico = !codigo.isEmpty();
    for (const QChar c : codigo)
        numerico = numerico && c >= u'0' && c <= u'9';
    if (!numerico)
        return ResultadoLogin::CodigoNaoInformado;

    EstadoGlobal& g = Global();
    // The code is used as a number: leading zeros go, and no text from the
    // box can reach the statement but digits.
    const QString numero = QString::number(codigo.toLongLong());
    if (!Selecionar(g.RsConsulta, QStringLiteral("GLB_USU"), QStringLiteral("GLB_USU.CD_USU,GLB_USU.NM_USU,GLB_USU.SENHA"),
                    QStringLiteral("GLB_USU.CD_USU=") + numero, QString()))
        return ResultadoLogin::NaoAutorizado;

    const QString armazenada = EhNulo(g.RsConsulta.campo(QStringLiteral("SENHA"))) ? QString() : g.RsConsulta.campo(QStringLiteral("SENHA")).toString();
    if (senha.toUpper() != Decodifica(armazenada).toUpper())
        return ResultadoLogin::SenhaInvalida;

    g.LoginConfirmado = true;
    g.CodigoUsuario = qint16(ValorNumerico(g.RsConsulta.campo(QStringLiteral("CD_USU"))));
    const QVariant nome = g.RsConsulta.campo(QStringLiteral("NM_USU"));
    g.NomeUsuario = EhNulo(nome) ? QString() : nome.toString();
    return ResultadoLogin::Aceito;
}

bool ConcluirLogin()
{
    EstadoGlobal& g = Global();
    Conectar(g.Conexao);
    g.CodigoFilial = 504;
    const QVariant grupo = SelecionaValor(QStringLiteral("PRC_GRP_ECON_PRC_FILIAL"), QStringLiteral("CD_GRP_ECON"),
                                          QStringLiteral("CD_EMP =") + QString::number(g.CodigoEmpresa)
                                              + QStringLiteral(" AND CD_FILIAL = ") + QString::number(g.CodigoFilial));
    return ValorNumerico(grupo) != 0;
}
