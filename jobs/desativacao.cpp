#include "jobs/desativacao.h"

#include "db/chaves.h"
#include "db/conexao.h"
#include "db/configuracao.h"
#include "db/ini.h"
#include "db/erro.h"
#include "db/estado.h"
#include "db/operador.h"
#include "db/registros.h"
#include "db/sql.h"
#include "jobs/diario.h"
#include "services/permissao.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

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

std::optional<double> LerPercentualLimite(const QString& texto)
{
    static const QRegularExpression forma(QStringLiteral("^\\s*(\\d{1,3}(?:[.,]\\d+)?)\\s*%?\\s*$"));
    const QRegularExpressionMatch m = forma.match(texto);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double valor = m.captured(1).replace(u',', u'.').toDouble(&ok);
    if (!ok || valor < 0 || valor > 100)
        return std::nullopt;
    return valor;
}

LimiteDesativacao LerLimiteDesativacao()
{
    QString ini = Global().ArquivoIni;
    if (ini.isEmpty())
        ini = DiretorioWindows() + QStringLiteral("/KIVO2.INI");
    LimiteDesativacao r;
    const QString valor = LerIni(Ini::SecaoOutros, Ini::LimiteDesativacao, ini).trimmed();
    if (valor.isEmpty())
        return r;
    // A value that cannot be read keeps the guard at its default rather than
    // turning it off or making it stricter than anyone asked: "2O" or "-5"
    // is a typing slip, and a slip must not let a cut file dismiss members.
    if (const std::optional<double> p = LerPercentualLimite(valor))
        r.percentual = *p;
    else
        r.invalido = valor;
    return r;
}

bool ContarDesativacao(qint64 convenio, qint64 importacao, GuardaDesativacao& guarda)
{
    guarda.convenio = convenio;
    // The links the dismissal marks are those of the agreement the file
    // does not list here; only the active ones change anything.
    Registros rs;
    if (!ConsultarSql(ComandoSql(QStringLiteral("SELECT COUNT(*), SUM(CASE WHEN T.CD_CLI IS NULL THEN 1 ELSE 0 END)"
                                                " FROM RC_CLI_CONV_RC_CLI A LEFT JOIN (SELECT DISTINCT CD_EMP, CD_CLI, CD_CONV FROM ")
                                     + EstadoImportacao::TabelaPresenca
                                     + QStringLiteral(" WHERE ID = ?) T ON T.CD_EMP = A.CD_EMP AND T.CD_CLI = A.CD_CLI"
                                                      " AND T.CD_CONV = A.CD_CONV"
                                                      " WHERE A.CD_CONV = ? AND (A.STS_CRED IS NULL OR A.STS_CRED = 0)"),
                                 {ValorSql::inteiro(importacao), ValorSql::inteiro(convenio)}),
                      rs))
        return false;
    guarda.ativos = rs.eof() ? 0 : qint64(ValorNumerico(rs.campo(0)));
    guarda.aDesativar = rs.eof() ? 0 : qint64(ValorNumerico(rs.campo(1)));
    guarda.percentual = guarda.ativos > 0 ? 100.0 * double(guarda.aDesativar) / double(guarda.ativos) : 0;
    const ResultadoBusca nome = SelecionaValor(QStringLiteral("RC_CLI_CONV"), QStringLiteral("DS_CONV"),
                                               ComandoSql(QStringLiteral("CD_EMP = 1 AND CD_CONV = ?"), {ValorSql::inteiro(convenio)}));
    if (nome.falhou()) {
        Err() = nome.erro();
        return false;
    }
    guarda.nomeConvenio = nome.achou() ? nome.valor().toString().trimmed() : QString();
    return true;
}

QString TextoPercentual(double percentual)
{
    const double arredondado = std::round(percentual * 10) / 10;
    QString t = QString::number(arredondado, 'f', 1);
    if (t.endsWith(QStringLiteral(".0")))
        t.chop(2);
    return t.replace(u'.', u',') + u'%';
}

namespace {

QString nomeConvenio(const GuardaDesativacao& g)
{
    return g.nomeConvenio.isEmpty() ? QStringLiteral("convênio %1").arg(g.convenio)
                                    : QStringLiteral("convênio %1 - %2").arg(QString::number(g.convenio), g.nomeConvenio);
}

QString textoLimiteInvalido(const GuardaDesativacao& g)
{
    if (!g.limite.invalido)
        return {};
    return QStringLiteral(" Limite Desativacao inválido no KIVO2.INI (\"%1\"): vale o padrão de %2.")
        .arg(*g.limite.invalido, TextoPercentual(LimiteDesativacaoPadrao));
}

} // namespace

QString TextoPerguntaDesativacao(const GuardaDesativacao& g)
{
    return QStringLiteral("O arquivo %1 não lista %2 dos %3 conveniados ativos do %4 (%5).\r\n"
                          "O limite para desativar sem confirmação é %6 (Limite Desativacao no KIVO2.INI).%7\r\n\r\n"
                          "%8")
        // One call: a file or agreement name with "%1" in it stays as it is.
        .arg(g.arquivo, QString::number(g.aDesativar), QString::number(g.ativos), nomeConvenio(g), TextoPercentual(g.percentual),
             TextoPercentual(g.limite.percentual), textoLimiteInvalido(g),
             g.aDesativar == 1 ? QStringLiteral("Desativar esse conveniado?")
                               : QStringLiteral("Desativar esses %1 conveniados?").arg(g.aDesativar));
}

QString TextoDecisaoDesativacao(const GuardaDesativacao& g, bool simulacao)
{
    const QString parte = QStringLiteral("%1 de %2 conveniados ativos do %3 (%4)")
                              .arg(QString::number(g.aDesativar), QString::number(g.ativos), nomeConvenio(g),
                                   TextoPercentual(g.percentual));
    const QString limite = TextoPercentual(g.limite.percentual);
    // A simulation dismissed nobody: it says what the import would do.
    const QString feitos = simulacao ? QStringLiteral("Seriam desativados ") : QStringLiteral("Desativados ");
    const QString naoFeitos = simulacao ? QStringLiteral("Não seriam desativados ") : QStringLiteral("Não desativados ");
    QString t;
    switch (g.decisao) {
    case DecisaoGuarda::AbaixoDoLimite:
        t = (g.desativou ? feitos : naoFeitos) + parte
            + (g.limite.percentual >= 100 ? QStringLiteral("; limite desligado (100%).")
                                          : QStringLiteral(", dentro do limite de %1.").arg(limite));
        break;
    case DecisaoGuarda::Confirmada:
        t = (g.desativou ? feitos : naoFeitos) + parte
            + QStringLiteral(", acima do limite de %1, com confirmação.").arg(limite);
        break;
    case DecisaoGuarda::NaoConfirmada:
        t = (simulacao ? QStringLiteral("Desativação não seria feita (sem confirmação): o arquivo %1 não lista %2, acima do limite de %3.")
                       : QStringLiteral("Desativação não feita (sem confirmação): o arquivo %1 não lista %2, acima do limite de %3."))
                .arg(g.arquivo, parte, limite);
        break;
    }
    return t + textoLimiteInvalido(g);
}

ResultadoDesativacao DesativarConveniadosAusentes(qint64 convenio, double cidade, qint64 importacao,
                                                  const std::function<bool()>& liberar)
{
    // Asked before the transaction: the box of a refusal waits for the
    // operator, and nothing may be held open meanwhile.
    const PermissaoDesativacao& permissao = PermissaoDesativarAusentes();
    if (!(permissao ? permissao() : PermissaoPadraoDesativacao())) {
        MsgInconsistencia(TextoUsuarioNaoHabilitado);
        return ResultadoDesativacao::Recusada;
    }
    if (liberar && !liberar())
        return ResultadoDesativacao::NaoLiberada;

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
    RegistrarDesativados(ausentes);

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
                               QList<ConveniadoDesativado>& ausentes, QSet<qint64>* ativos)
{
    ausentes.clear();
    if (ativos)
        ativos->clear();
    ComandoSql sql(QStringLiteral("SELECT A.CD_CLI, A.MATRICULA, C.RZ_CLI FROM RC_CLI_CONV_RC_CLI A"
                                  " INNER JOIN RC_CLI C ON C.CD_EMP = A.CD_EMP AND C.CD_CLI = A.CD_CLI"
                                  " WHERE A.CD_CONV = ? AND (A.STS_CRED IS NULL OR A.STS_CRED = 0)"),
                   {ValorSql::inteiro(convenio)});
    if (!presentes)
        sql += ComandoSql(QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") + EstadoImportacao::TabelaPresenca
                              + QStringLiteral(" T WHERE T.ID = ? AND T.CD_EMP = A.CD_EMP AND T.CD_CLI = A.CD_CLI"
                                               " AND T.CD_CONV = A.CD_CONV)"),
                          {ValorSql::inteiro(importacao)});
    // In order of code, sorted here: asked of the database, the order made
    // SQLite sort every member's name and registration too, about a third
    // of the query's time for an agreement of 50,000.
    Registros rs;
    if (!ConsultarSql(sql, rs))
        return false;
    ausentes.reserve(rs.linhas().size());
    for (rs.primeiro(); !rs.eof(); rs.proximo()) {
        ConveniadoDesativado c;
        c.codigo = qint64(ValorNumerico(rs.campo(0)));
        c.convenio = convenio;
        if (ativos)
            ativos->insert(c.codigo);
        if (presentes && presentes->contains(PresencaSimulada(c.codigo, convenio)))
            continue;
        c.matricula = EhNulo(rs.campo(1)) ? QString() : rs.campo(1).toString().trimmed();
        c.nome = EhNulo(rs.campo(2)) ? QString() : rs.campo(2).toString().trimmed();
        ausentes.append(std::move(c));
    }
    std::stable_sort(ausentes.begin(), ausentes.end(),
                     [](const ConveniadoDesativado& a, const ConveniadoDesativado& b) { return a.codigo < b.codigo; });
    return true;
}

ResultadoDesativacao SimularDesativacao(qint64 convenio, const QSet<QString>& presentes, const QSet<QString>& vinculosDoArquivo,
                                        GuardaDesativacao& guarda, const std::function<bool()>& liberar)
{
    const PermissaoDesativacao& permissao = PermissaoDesativarAusentes();
    if (!(permissao ? permissao() : PermissaoPadraoDesativacao())) {
        MsgInconsistencia(TextoUsuarioNaoHabilitado);
        return ResultadoDesativacao::Recusada;
    }
    QList<ConveniadoDesativado> ausentes;
    QSet<qint64> codigosAtivos;
    if (!ListarConveniadosAusentes(convenio, 0, &presentes, ausentes, &codigosAtivos))
        return ResultadoDesativacao::Falhou;
    // The guard's count, from the lists the simulation keeps in memory: the
    // active links as the database has them, and those the file wrote.
    qint64 ativos = codigosAtivos.size();
    const QString doConvenio = u':' + QString::number(convenio);
    for (const QString& v : vinculosDoArquivo) {
        if (!v.endsWith(doConvenio))
            continue;
        if (v.startsWith(QStringLiteral("linha:")) || !codigosAtivos.contains(v.section(u':', 0, 0).toLongLong()))
            ++ativos;
    }
    guarda.convenio = convenio;
    guarda.ativos = ativos;
    guarda.aDesativar = ausentes.size();
    guarda.percentual = ativos > 0 ? 100.0 * double(guarda.aDesativar) / double(ativos) : 0;
    const ResultadoBusca nome = SelecionaValor(QStringLiteral("RC_CLI_CONV"), QStringLiteral("DS_CONV"),
                                               ComandoSql(QStringLiteral("CD_EMP = 1 AND CD_CONV = ?"), {ValorSql::inteiro(convenio)}));
    if (nome.falhou()) {
        Err() = nome.erro();
        return ResultadoDesativacao::Falhou;
    }
    guarda.nomeConvenio = nome.achou() ? nome.valor().toString().trimmed() : QString();
    if (liberar && !liberar())
        return ResultadoDesativacao::NaoLiberada;
    RegistrarDesativados(ausentes);
    return ResultadoDesativacao::Concluida;
}
