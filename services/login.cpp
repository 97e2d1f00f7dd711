#include "services/login.h"

#include "db/codificador.h"
#include "db/configuracao.h"
#include "db/estado.h"
#include "db/sql.h"

#include <limits>

namespace {

FuncaoEspera g_espera;

ResultadoLogin recusar(ResultadoLogin resultado)
{
    EsperarRecusaSenha();
    return resultado;
}

// The code as a GLB_USU.CD_USU can hold it; false when no user can have it.
bool codigoDeUsuario(const QString& digitos, qint32* codigo)
{
    qint64 valor = 0;
    for (const QChar c : digitos) {
        valor = valor * 10 + (c.unicode() - u'0');
        if (valor > std::numeric_limits<qint32>::max())
            return false;
    }
    *codigo = qint32(valor);
    return true;
}

} // namespace

void DefinirEsperaLogin(FuncaoEspera espera)
{
    g_espera = std::move(espera);
}

void EsperarRecusaSenha()
{
    if (g_espera)
        g_espera(EsperaLoginRecusado);
    else
        Aguarda(std::chrono::duration<double>(EsperaLoginRecusado).count());
}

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
    // box can reach the statement but digits. A code too long for any user
    // must not wrap or read as another one.
    qint32 numero = 0;
    if (!codigoDeUsuario(codigo, &numero))
        return recusar(ResultadoLogin::NaoAutorizado);
    if (!Selecionar(g.RsConsulta, QStringLiteral("GLB_USU"), QStringLiteral("GLB_USU.CD_USU,GLB_USU.NM_USU,GLB_USU.SENHA"),
                    QStringLiteral("GLB_USU.CD_USU=") + QString::number(numero), QString()))
        return recusar(ResultadoLogin::NaoAutorizado);

    const QString armazenada = EhNulo(g.RsConsulta.campo(QStringLiteral("SENHA"))) ? QString() : g.RsConsulta.campo(QStringLiteral("SENHA")).toString();
    if (senha.toUpper() != Decodifica(armazenada).toUpper())
        return recusar(ResultadoLogin::SenhaInvalida);

    g.LoginConfirmado = true;
    g.CodigoUsuario = numero;
    const QVariant nome = g.RsConsulta.campo(QStringLiteral("NM_USU"));
    g.NomeUsuario = EhNulo(nome) ? QString() : nome.toString();
    return ResultadoLogin::Aceito;
}

bool ConcluirLogin()
{
    EstadoGlobal& g = Global();
    Conectar(g.Conexao);
    g.CodigoFilial = 504;
    // Unread, the branch is reported as without a group: a message, no
    // more (the login stays accepted either way).
    const QVariant grupo = SelecionaValor(QStringLiteral("PRC_GRP_ECON_PRC_FILIAL"), QStringLiteral("CD_GRP_ECON"),
                                          QStringLiteral("CD_EMP =") + QString::number(g.CodigoEmpresa)
                                              + QStringLiteral(" AND CD_FILIAL = ") + QString::number(g.CodigoFilial))
                               .valorOuVazio();
    return ValorNumerico(grupo) != 0;
}
