#include "jobs/desativacao.h"

#include "db/chaves.h"
#include "db/conexao.h"
#include "db/erro.h"
#include "db/estado.h"
#include "db/operador.h"
#include "db/registros.h"
#include "db/sql.h"
#include "jobs/diario.h"
#include "services/permissao.h"

// The right to procedure 252, asked of the permission routine without the
// supervisor's authorization box: the administrator passes, every other user
// needs the grant, and the check leaves its audit row.
bool PermissaoPadraoDesativacao()
{
    return VerificarPermissao(Global().CodigoUsuario, 6, QStringLiteral("FRM_IMP_CONVENIADO"), 252,
                              QStringLiteral("IMPORTAÇÃO - DESATIVAR O CONVENIADO CASO NÃO SEJA LOCALIZADO NO SISTEMA"), false,
                              0, 0, 0, false);
}

PermissaoDesativacao& PermissaoDesativarAusentes()
{
    static PermissaoDesativacao permissao = PermissaoPadraoDesativacao;
    return permissao;
}

ResultadoDesativacao DesativarConveniadosAusentes(qint64 convenio, double cidade, qint64 importacao)
{
    // Asked before the transaction: the box of a refusal waits for the
    // operator, and nothing may be held open meanwhile.
    const PermissaoDesativacao& permissao = PermissaoDesativarAusentes();
    if (!(permissao ? permissao() : PermissaoPadraoDesativacao())) {
        MsgInconsistencia(TextoUsuarioNaoHabilitado);
        return ResultadoDesativacao::Recusada;
    }

    EstadoGlobal& g = Global();
    const Dialeto& d = g.Conexao.dialeto();
    const QString presenca = EstadoImportacao::TabelaPresenca;
    const ValorSql conv = ValorSql::inteiro(convenio);
    const ValorSql id = ValorSql::inteiro(importacao);

    // A run stopped half-way would leave members dismissed with no batch
    // naming them, and its resume would file a second batch.
    Transacao t(g.Conexao);
    if (!t.iniciada())
        return ResultadoDesativacao::Falhou;

    // Who goes is read before anything changes, for the summaries.
    QList<ConveniadoDesativado> ausentes;
    if (!ListarConveniadosAusentes(convenio, importacao, nullptr, ausentes))
        return ResultadoDesativacao::Falhou;
    for (const ConveniadoDesativado& c : std::as_const(ausentes))
        RegistrarDesativado(c);

    // A member the file listed under any agreement keeps its customer record.
    const QString atualizacaoClientes = d.updateComJuncao(
        QStringLiteral("RC_CLI"), QStringLiteral("STS_CRED = 1, CD_PRECO_CLAS_CLIENTE = 2"), QStringLiteral("RC_CLI_CONV_RC_CLI"),
        QStringLiteral("RC_CLI.CD_EMP = RC_CLI_CONV_RC_CLI.CD_EMP AND RC_CLI.CD_CLI = RC_CLI_CONV_RC_CLI.CD_CLI"),
        QStringLiteral("RC_CLI_CONV_RC_CLI.CD_CONV = ? AND NOT EXISTS (SELECT 1 FROM ") + presenca
            + QStringLiteral(" T WHERE T.ID = ? AND T.CD_EMP = RC_CLI.CD_EMP AND T.CD_CLI = RC_CLI.CD_CLI)"));
    if (!ExecutarSql(ComandoSql(atualizacaoClientes, {conv, id})))
        return ResultadoDesativacao::Falhou;

    // Its link to this agreement is dismissed unless the file listed it here.
    if (!ExecutarSql(ComandoSql(QStringLiteral("UPDATE RC_CLI_CONV_RC_CLI SET STS_CRED = 1 WHERE CD_CONV = ? AND NOT EXISTS (SELECT 1 FROM ")
                                    + presenca
                                    + QStringLiteral(" T WHERE T.ID = ? AND T.CD_EMP = RC_CLI_CONV_RC_CLI.CD_EMP"
                                                     " AND T.CD_CLI = RC_CLI_CONV_RC_CLI.CD_CLI AND T.CD_CONV = RC_CLI_CONV_RC_CLI.CD_CONV)"),
                                {conv, id})))
        return ResultadoDesativacao::Falhou;

    // The batch's key is the one the database gives it, read back as the
    // agreement's newest batch: under the key's lock until the batch is
    // committed, so that another importer dismissing members of the same
    // agreement cannot file a batch in between and have its key read.
    if (!ReservarChave(QStringLiteral("WEB_CONV_DEMITE")))
        return ResultadoDesativacao::Falhou;
    if (!ExecutarSql(ComandoSql(QStringLiteral("INSERT INTO WEB_CONV_DEMITE (CD_EMP, CD_CONV, DT_CAD, DT_DISP) VALUES (1, ?, ")
                                    + d.dataHoraAtual() + QStringLiteral(", ") + d.dataHoraAtual() + u')',
                                {conv})))
        return ResultadoDesativacao::Falhou;

    if (cidade > 0) {
        const ResultadoBusca chave = SelecionaValor(QStringLiteral("WEB_CONV_DEMITE"), QStringLiteral("MAX(CD_CONV_DEMITE)"),
                                                    ComandoSql(QStringLiteral("CD_CONV = ?"), {conv}));
        // The failure of the look-up is what the operator is told, not a
        // batch that was never written.
        if (chave.falhou()) {
            Err() = chave.erro();
            return ResultadoDesativacao::Falhou;
        }
        if (!chave.achou()) {
            Err().definir(CodigoErro::FalhaGenerica, QStringLiteral("DesativarConveniadosAusentes"),
                          QStringLiteral("Lote de demissão do convênio %1 não encontrado.").arg(convenio));
            return ResultadoDesativacao::Falhou;
        }
        // Written inline: a key read back from the database, and a bare select
        // item takes no type from a bound value on every product.
        const ValorSql lote = ValorSql::literal(NumeroSql(chave.inteiro()));
        // A member listed in an earlier batch is not listed again.
        if (!ExecutarSql(ComandoSql(QStringLiteral("INSERT INTO WEB_CONV_DEMITE_RC_CLI (CD_CONV_DEMITE, CD_EMP, CD_CLI)"
                                                   " SELECT DISTINCT ?, A.CD_EMP, A.CD_CLI FROM RC_CLI_CONV_RC_CLI A"
                                                   " WHERE A.CD_CONV = ? AND NOT EXISTS (SELECT 1 FROM ")
                                        + presenca
                                        + QStringLiteral(" T WHERE T.ID = ? AND T.CD_EMP = A.CD_EMP AND T.CD_CLI = A.CD_CLI)"
                                                         " AND NOT EXISTS (SELECT 1 FROM WEB_CONV_DEMITE_RC_CLI W"
                                                         " WHERE W.CD_EMP = A.CD_EMP AND W.CD_CLI = A.CD_CLI)"),
                                    {lote, conv, id})))
            return ResultadoDesativacao::Falhou;
        if (!Inserir(QStringLiteral("WEB_CONV_DEMITE_WEB_CONV_USU_GLB_USU"),
                     RegistroSql().valorColuna(QStringLiteral("CD_CONV_DEMITE"), lote).inteiro(QStringLiteral("CD_USU_CONV"), g.CodigoUsuario)))
            return ResultadoDesativacao::Falhou;
    }

    // The file's list is spent: a resume after this point finds nothing to
    // dismiss with.
    if (!ExcluirPresencaConveniados(importacao) || !t.confirmar())
        return ResultadoDesativacao::Falhou;
    return ResultadoDesativacao::Concluida;
}

bool ExcluirPresencaConveniados(qint64 importacao)
{
    return ExecutarSql(ComandoSql(QStringLiteral("DELETE FROM ") + EstadoImportacao::TabelaPresenca + QStringLiteral(" WHERE ID = ?"),
                                  {ValorSql::inteiro(importacao)}));
}

QString PresencaSimulada(qint64 cliente, qint64 convenio)
{
    return QString::number(cliente) + u':' + QString::number(convenio);
}

bool ListarConveniadosAusentes(qint64 convenio, qint64 importacao, const QSet<QString>* presentes,
                               QList<ConveniadoDesativado>& ausentes, qint64* ativos)
{
    ausentes.clear();
    if (ativos)
        *ativos = 0;
    ComandoSql sql(QStringLiteral("SELECT A.CD_CLI, A.MATRICULA, C.RZ_CLI FROM RC_CLI_CONV_RC_CLI A"
                                  " INNER JOIN RC_CLI C ON C.CD_EMP = A.CD_EMP AND C.CD_CLI = A.CD_CLI"
                                  " WHERE A.CD_CONV = ? AND (A.STS_CRED IS NULL OR A.STS_CRED = 0)"),
                   {ValorSql::inteiro(convenio)});
    if (!presentes)
        sql += ComandoSql(QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") + EstadoImportacao::TabelaPresenca
                              + QStringLiteral(" T WHERE T.ID = ? AND T.CD_EMP = A.CD_EMP AND T.CD_CLI = A.CD_CLI"
                                               " AND T.CD_CONV = A.CD_CONV)"),
                          {ValorSql::inteiro(importacao)});
    sql += ComandoSql(QStringLiteral(" ORDER BY A.CD_CLI"));
    Registros rs;
    if (!ConsultarSql(sql, rs))
        return false;
    for (rs.primeiro(); !rs.eof(); rs.proximo()) {
        ConveniadoDesativado c;
        c.codigo = qint64(ValorNumerico(rs.campo(0)));
        c.convenio = convenio;
        if (ativos)
            ++*ativos;
        if (presentes && presentes->contains(PresencaSimulada(c.codigo, convenio)))
            continue;
        c.matricula = EhNulo(rs.campo(1)) ? QString() : rs.campo(1).toString().trimmed();
        c.nome = EhNulo(rs.campo(2)) ? QString() : rs.campo(2).toString().trimmed();
        ausentes.append(c);
    }
    return true;
}

ResultadoDesativacao SimularDesativacao(qint64 convenio, const QSet<QString>& presentes)
{
    const PermissaoDesativacao& permissao = PermissaoDesativarAusentes();
    if (!(permissao ? permissao() : PermissaoPadraoDesativacao())) {
        MsgInconsistencia(TextoUsuarioNaoHabilitado);
        return ResultadoDesativacao::Recusada;
    }
    QList<ConveniadoDesativado> ausentes;
    if (!ListarConveniadosAusentes(convenio, 0, &presentes, ausentes))
        return ResultadoDesativacao::Falhou;
    for (const ConveniadoDesativado& c : std::as_const(ausentes))
        RegistrarDesativado(c);
    return ResultadoDesativacao::Concluida;
}
