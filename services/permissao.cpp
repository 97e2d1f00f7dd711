#include "services/permissao.h"

#include "db/codificador.h"
#include "db/configuracao.h"
#include "db/erro.h"
#include "db/estado.h"
#include "db/ini.h"
#include "db/logsistema.h"
#include "db/sql.h"
#include "services/login.h"

#include <QTime>
#include <cmath>
#include <limits>

namespace {

const QString ChaveAdministrador = QStringLiteral("Usuario Administrador");

// The groups of the user that hold every right.
bool temTodosOsDireitos(qint32 cdUsu)
{
    Registros rs;
    return Selecionar(rs, QStringLiteral("GLB_GRP_USU, GLB_USU_GRP"), QStringLiteral("GLB_GRP_USU.TD_PRIV"),
                      QStringLiteral("GLB_GRP_USU.CD_GRP = GLB_USU_GRP.CD_GRP AND GLB_GRP_USU.TD_PRIV = 1"
                                     " AND GLB_USU_GRP.CD_USU = ")
                          + NumeroSql(cdUsu),
                      QString());
}

// Whoever is being checked, the row names the logged-in user: a check made
// for a supervisor in the authorization dialog is still the session's.
void gravarAuditoria(qint32 acao, const QString& nmForm, const QString& dsProcd)
{
    const EstadoGlobal& g = Global();
    const VersaoAplicacao v = Versao();
    Inserir(QStringLiteral("GLB_USU_AUDITORIA"),
            {QStringLiteral("CD_USU"), QStringLiteral("ACAO_FRM"), QStringLiteral("MAQUINA"), QStringLiteral("SISTEMA"),
             QStringLiteral("VERSAO"), QStringLiteral("CD_FILIAL")},
            {NumeroSql(g.CodigoUsuario), TextoSql(nmForm.trimmed() + QStringLiteral("=> ") + textoAcao(acao, dsProcd).trimmed()),
             TextoSql(NomeProprio(NomeComputador())), TextoSql(sistemaAuditoria()),
             TextoSql(textoVersaoAuditoria(v.maior, v.menor, v.revisao)), NumeroSql(g.CodigoFilial)});
}

// Registers a named procedure met for the first time and links it to the
// window it occurs in. False only when the registration itself failed.
bool registrarProcedimento(qint32 cdProcd, const QString& dsProcd, const QString& nmForm)
{
    // A procedure without a description is not registered: nobody granting
    // rights could tell what it is, and once registered it would never be
    // named. The check goes on and refuses it further down.
    if (dsProcd.trimmed().isEmpty())
        return true;
    Registros rs;
    if (!Selecionar(rs, QStringLiteral("GLB_PROCD_OUTR"), QStringLiteral("*"),
                    QStringLiteral("CD_OUTR_PROCD = ") + NumeroSql(cdProcd), QString())) {
        if (!Inserir(QStringLiteral("GLB_PROCD_OUTR"), {QStringLiteral("CD_OUTR_PROCD"), QStringLiteral("DS_OUTR_PROCD")},
                     {NumeroSql(cdProcd), TextoSql(dsProcd)})) {
            MouseNormal();
            MsgInformacao(QStringLiteral("Não foi possível cadastrar o procedimento ") + dsProcd);
            ProcessarEventos();
            return false;
        }
    }

    // A window that cannot be read is a window without a code: no link.
    const qint64 cdFrm = SelecionaValor(QStringLiteral("GLB_FRMS"), QStringLiteral("GLB_FRMS.CD_FRM"),
                                        QStringLiteral("NM_FRM = ") + TextoSql(nmForm.toUpper()))
                             .inteiro();
    if (cdFrm != 0) {
        const ResultadoBusca ligado = SelecionaValor(QStringLiteral("GLB_PROCD_OUTR_GLB_FRMS"), QStringLiteral("CD_FRM"),
                                                     QStringLiteral("CD_FRM = ") + NumeroSql(cdFrm)
                                                         + QStringLiteral(" AND CD_OUTR_PROCD = ") + NumeroSql(cdProcd));
        // A link that could not be read may well exist: it is not written a
        // second time on a guess.
        if (!ligado.falhou() && ligado.inteiro() == 0)
            Inserir(QStringLiteral("GLB_PROCD_OUTR_GLB_FRMS"), {QStringLiteral("CD_FRM"), QStringLiteral("CD_OUTR_PROCD")},
                    {NumeroSql(cdFrm), NumeroSql(cdProcd)});
    }
    return true;
}

bool temDireitoNoProcedimento(qint32 cdUsu, qint32 cdProcd)
{
    Registros rs;
    return Selecionar(rs, QStringLiteral("GLB_USU_GRP, GLB_GRP_USU_AUTR"), QStringLiteral("GLB_USU_GRP.CD_GRP"),
                      QStringLiteral("GLB_USU_GRP.CD_GRP = GLB_GRP_USU_AUTR.CD_GRP AND GLB_USU_GRP.CD_USU = ") + NumeroSql(cdUsu)
                          + QStringLiteral(" AND GLB_GRP_USU_AUTR.CD_PROCD = ") + NumeroSql(cdProcd)
                          + QStringLiteral(" AND GLB_GRP_USU_AUTR.TP_PROCD = 1"),
                      QString());
}

// Rights on windows come only from groups in use (STS_GRP = 0).
bool temDireitoNaJanela(qint32 cdUsu, qint32 acao, const QString& nmForm)
{
    Registros rs;
    return Selecionar(rs, QStringLiteral("GLB_GRP_USU, GLB_USU_GRP, GLB_PROCD, GLB_FRMS"), QStringLiteral("GLB_PROCD.STS_PROCD"),
                      QStringLiteral("GLB_GRP_USU.CD_GRP = GLB_USU_GRP.CD_GRP AND GLB_GRP_USU.CD_GRP = GLB_PROCD.CD_GRP"
                                     " AND GLB_PROCD.CD_FRM = GLB_FRMS.CD_FRM AND GLB_USU_GRP.CD_USU = ")
                          + NumeroSql(cdUsu)
                          + QStringLiteral(" AND GLB_GRP_USU.STS_GRP = 0 AND GLB_PROCD.STS_PROCD = 1 AND GLB_PROCD.PROCD = ")
                          + NumeroSql(acao) + QStringLiteral(" AND GLB_FRMS.NM_FRM = ") + TextoSql(nmForm.trimmed()),
                      QString());
}

} // namespace

qint32 codigoAdministrador()
{
    QString ini = Global().ArquivoIni;
    if (ini.isEmpty())
        ini = DiretorioWindows() + QStringLiteral("/KIVO2.INI");
    const QString valor = LerIni(Ini::SecaoOutros, ChaveAdministrador, ini).trimmed();
    if (valor.isEmpty())
        return 1;
    const long long codigo = ValorNumericoInicial(valor);
    // 0 is the user of a session nobody has logged in to yet: never the
    // administrator.
    return codigo > 0 && codigo <= std::numeric_limits<qint32>::max() ? qint32(codigo) : -1;
}

QString textoAcao(qint32 acao, const QString& dsProcd)
{
    switch (acao) {
    case AcaoPermissao::Abrir: return QStringLiteral("Abrir");
    case AcaoPermissao::Inclusao: return QStringLiteral("Inclusão");
    case AcaoPermissao::Alteracao: return QStringLiteral("Alteração");
    case AcaoPermissao::Pesquisa: return QStringLiteral("Pesquisa");
    case AcaoPermissao::Exclui: return QStringLiteral("Exclui");
    case AcaoPermissao::Procedimento: return dsProcd;
    default: break;
    }
    return {};
}

QString textoVersaoAuditoria(int maior, int menor, int revisao)
{
    const QString quatro = QStringLiteral("%1").arg(revisao, 4, 10, QLatin1Char('0'));
    return QStringLiteral("%1.%2.%3.%4")
        .arg(maior, 2, 10, QLatin1Char('0'))
        .arg(menor, 2, 10, QLatin1Char('0'))
        .arg(quatro.left(2), QString::number(revisao).right(2));
}

QString sistemaAuditoria()
{
    return TituloLogSistema();
}

bool VerificarPermissao(qint32 CdUsu, qint32 Acao, const QString& NmForm, qint32 CdProcd, const QString& DsProcd,
                        bool PedeAutorizacao, qint16 CodigodoCaixa, qint16 MostraMensagem, qint16 SoPrivilegio,
                        bool IgnoraPrivilegio)
{
    if (Global().CodigoUsuario == codigoAdministrador())
        return true;

    MouseOcupado();
    ProcessarEventos();
    // Every way out gives the pointer back, messages included: a box shown
    // under the hourglass, or an hourglass left behind, is what an operator
    // would report.
    const auto resposta = [](bool permitido) {
        MouseNormal();
        ProcessarEventos();
        return permitido;
    };

    if (SoPrivilegio == 1) {
        if (temTodosOsDireitos(CdUsu) && !IgnoraPrivilegio) {
            gravarAuditoria(Acao, NmForm, DsProcd);
            return resposta(true);
        }
        return resposta(false);
    }

    if (Acao == AcaoPermissao::Procedimento && !registrarProcedimento(CdProcd, DsProcd, NmForm))
        return false;

    gravarAuditoria(Acao, NmForm, DsProcd);

    if (temTodosOsDireitos(CdUsu) && !IgnoraPrivilegio)
        return resposta(true);

    if (Acao == AcaoPermissao::Procedimento) {
        if (DsProcd.trimmed().isEmpty()) {
            MouseNormal();
            MsgAdvertencia(QStringLiteral("Informe a descrição do procedimento."));
            return resposta(false);
        }
        if (temDireitoNoProcedimento(CdUsu, CdProcd))
            return resposta(true);
        if (!PedeAutorizacao)
            return resposta(false);
        DadosAutorizacao dados;
        dados.CdProcd = CdProcd;
        dados.DsProcd = DsProcd;
        dados.CodigodoCaixa = CodigodoCaixa;
        dados.NmForm = NmForm;
        dados.CD_VEND = 0;
        dados.TX_DESC = 0;
        dados.Acao = AcaoPermissao::Procedimento;
        MouseNormal();
        return resposta(Operador().pedirAutorizacao(dados));
    }

    if (temDireitoNaJanela(CdUsu, Acao, NmForm))
        return resposta(true);
    if (MostraMensagem == 1) {
        MouseNormal();
        MsgAdvertencia(QStringLiteral("Usuário não autorizado."));
    }
    return resposta(false);
}

QString mensagemAutorizacao(ResultadoAutorizacao resultado)
{
    switch (resultado) {
    case ResultadoAutorizacao::UsuarioNaoInformado: return QStringLiteral("Informe o usuário.");
    case ResultadoAutorizacao::UsuarioNaoCadastrado: return QStringLiteral("Usuário não cadastrado!");
    case ResultadoAutorizacao::SenhaInvalida: return QStringLiteral("Senha inválida!");
    case ResultadoAutorizacao::NaoEhFuncionario: return QStringLiteral("Usuário não cadastrado como funcionário.");
    case ResultadoAutorizacao::NaoAutorizado: return QStringLiteral("Usuário não autorizado!");
    case ResultadoAutorizacao::NaoGravada: return QStringLiteral("Não foi possível gravar autorização.");
    case ResultadoAutorizacao::Autorizada: break;
    }
    return {};
}

TipoMensagem tipoMensagemAutorizacao(ResultadoAutorizacao resultado)
{
    return resultado == ResultadoAutorizacao::NaoAutorizado ? TipoMensagem::Advertencia : TipoMensagem::Informacao;
}

ResultadoAutorizacao conferirAutorizacao(const DadosAutorizacao& dados, const QString& codigo, const QString& senha)
{
    // Only digits make the code (the field takes nothing else); a number
    // beyond any user code is simply not a user.
    bool digitos = true;
    for (const QChar c : codigo.trimmed())
        digitos = digitos && c >= u'0' && c <= u'9';
    bool cabe = false;
    const qint64 supervisor = digitos ? codigo.trimmed().toLongLong(&cabe) : 0;
    if (!cabe || supervisor == 0)
        return ResultadoAutorizacao::UsuarioNaoInformado;

    Registros rs;
    if (supervisor > std::numeric_limits<qint32>::max()
        || !Selecionar(rs, QStringLiteral("GLB_USU"), QStringLiteral("GLB_USU.CD_USU, GLB_USU.NM_USU, GLB_USU.SENHA"),
                       QStringLiteral("GLB_USU.CD_USU = ") + NumeroSql(supervisor), QString()))
        return ResultadoAutorizacao::UsuarioNaoCadastrado;

    const QVariant armazenada = rs.campo(QStringLiteral("SENHA"));
    if (senha.toLower() != Decodifica(EhNulo(armazenada) ? QString() : armazenada.toString()).toLower()) {
        // As slow to answer as the login: a supervisor's password is worth
        // guessing too.
        EsperarRecusaSenha();
        return ResultadoAutorizacao::SenhaInvalida;
    }

    if (dados.CdProcd == ProcedimentoDescontoVendedor) {
        // Taken as a whole number, as the management system reads it: a
        // discount that rounds to 0 is no discount.
        // An answer that cannot be read is no discount: the authorization
        // is refused, never granted on a failure.
        const double desconto = ValorNumerico(SelecionaValor(QStringLiteral("FP_FUNC"), QStringLiteral("PERC_DESC"),
                                                             QStringLiteral("FP_FUNC.CD_FUNC_USU = ") + NumeroSql(supervisor))
                                                  .valorOuVazio());
        if (std::nearbyint(desconto) == 0)
            return ResultadoAutorizacao::NaoEhFuncionario;
    }

    if (!VerificarPermissao(qint32(supervisor), dados.Acao, dados.NmForm, dados.CdProcd, dados.DsProcd, false, 0, 0, 0, false))
        return ResultadoAutorizacao::NaoAutorizado;

    // Date and time of one reading: a row written across midnight must not
    // pair one day's date with the next day's time.
    const QDateTime agora = AgoraLogSistema();
    bool ok = false;
    const QString controle = ProximoCodigo(QStringLiteral("GLB_AUTR_CONC"), QStringLiteral("CD_CTRL"), QString(), &ok);
    if (!ok)
        return ResultadoAutorizacao::NaoGravada;
    if (!Inserir(QStringLiteral("GLB_AUTR_CONC"),
                 {QStringLiteral("CD_CTRL"), QStringLiteral("CD_PROCD"), QStringLiteral("TP_PROCD"), QStringLiteral("CD_USU_AUTR"),
                  QStringLiteral("DT_AUTR"), QStringLiteral("HR_AUTR"), QStringLiteral("CD_CX")},
                 {controle, NumeroSql(dados.CdProcd), NumeroSql(dados.Acao == AcaoPermissao::Procedimento ? 1 : 0),
                  NumeroSql(supervisor), DataBanco(agora.date()), HoraBanco(QVariant(agora.time())),
                  NumeroSql(dados.CodigodoCaixa)}))
        return ResultadoAutorizacao::NaoGravada;
    return ResultadoAutorizacao::Autorizada;
}
