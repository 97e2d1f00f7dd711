// CargaMensagens: a message for each listed member of an agreement, written
// into the notes (OBS) of the member's customer record. One line per
// message: CNPJ of the agreement#registration#message. The first message a
// member gets in a run replaces the notes; later ones in the same run are
// appended on new lines, which "#RC_CLI_MSG_TMP" keeps track of for all the
// files of the run.

#include "db/dialeto.h"
#include "db/erro.h"
#include "db/estado.h"
#include "db/registros.h"
#include "db/sql.h"
#include "jobs/campos.h"
#include "jobs/execucao.h"
#include "jobs/importacao.h"
#include "jobs/logocorrencia.h"
#include "jobs/matricula.h"

#include <QFileInfo>
#include <memory>

namespace {

enum CampoMensagem { Cnpj = 0, Matricula = 1, Mensagem = 2 };
constexpr int CamposMinimos = 3;

const QString TabelaMensagens = QStringLiteral("RC_CLI_MSG_TMP");

class CargaMensagens final : public TrabalhoImportacao {
public:
    void executar(const OpcoesImportacao& opcoes, EstadoExecucao& estado, PainelImportacao& painel) override
    {
        Global().CodigoEmpresa = 1;
        ExecucaoImportacao::Configuracao cfg;
        cfg.arquivoLog = ArquivosLog::Mensagem;
        cfg.gravarArquivoLog = true;
        cfg.progresso = ProgressoExecucao::PorArquivo;
        cfg.limpeza = LimpezaLinha::Nenhuma;
        cfg.linhasVaziasAoTrabalho = true;
        // Like a short line, a line too long to read names the last CNPJ read.
        cfg.aoLinhaRecusada = [this](LinhaEntrada& linha, const QString& motivo) {
            return ocorrencia(linha, m_ultimoCnpj, motivo);
        };
        ExecucaoImportacao execucao(opcoes, estado, painel, cfg);
        m_execucao = &execucao;
        m_tabela = Global().Conexao.dialeto().tabelaTemporaria(TabelaMensagens);
        execucao.aoIniciarExecucao([] { return criarTabela(); });
        execucao.aoEncerrarExecucao([](bool interrompida) { return excluirTabela(interrompida); });
        execucao.aoIniciarArquivo([this](const QString&) {
            m_convenio = 0;
            m_cnpjAnterior.clear();
            m_ultimoCnpj.clear();
            return true;
        });
        execucao.executar([this](LinhaEntrada& linha) { return processar(linha); });
        m_execucao = nullptr;
    }

private:
    // A table left on the connection by an earlier run whose end could not
    // drop it would make every later run fail here; it goes first.
    static bool criarTabela()
    {
        const Dialeto& d = Global().Conexao.dialeto();
        return ExecutarSql(d.excluirTabelaTemporariaSeExistir(TabelaMensagens))
            && ExecutarSql(d.criarTabelaTemporaria(TabelaMensagens,
                                                   QStringLiteral("CD_EMP INT, CD_CLI INT, PRIMARY KEY (CD_EMP, CD_CLI)")));
    }

    // Also when the run stops on a failure, which may have come before the
    // table was made: then only a table that exists is dropped, and the
    // failure already being handled stays the one reported.
    static bool excluirTabela(bool interrompida)
    {
        const Dialeto& d = Global().Conexao.dialeto();
        if (interrompida)
            return ExecutarSql(d.excluirTabelaTemporariaSeExistir(TabelaMensagens));
        return ExecutarSql(d.excluirTabelaTemporaria(TabelaMensagens));
    }

    bool ocorrencia(const LinhaEntrada& linha, const QString& cnpj, const QString& texto)
    {
        return GravaLogConvenio(CampoLog(cnpj) + u'\t' + QString::number(linha.numero) + u'\t' + CampoLog(texto) + u'\t'
                                    + CampoLog(QFileInfo(linha.arquivo).fileName()),
                                m_execucao->estado());
    }

    // The agreement whose company's customer record holds the CNPJ; 0 when
    // there is none.
    static qint64 buscarConvenio(const QString& cnpj)
    {
        EstadoGlobal& g = Global();
        g.SqlTabela = QStringLiteral("RC_CLI_CONV INNER JOIN RC_CLI ON RC_CLI_CONV.CD_EMP = RC_CLI.CD_EMP"
                                     " AND RC_CLI_CONV.CD_CLI = RC_CLI.CD_CLI");
        g.SqlCampos = QStringLiteral("RC_CLI_CONV.CD_CONV");
        const ComandoSql condicao(QStringLiteral("RC_CLI.CGC_CPF = ?"), {ValorSql::texto(cnpj)});
        g.SqlCondicao = condicao.literal();
        if (!Selecionar(g.RsConsulta, g.SqlTabela, g.SqlCampos, condicao, QString()))
            return 0;
        return qint64(ValorNumerico(g.RsConsulta.campo(QStringLiteral("Cd_Conv"))));
    }

    bool processar(LinhaEntrada& linha)
    {
        const QStringList& campos = linha.campos;
        if (campos.size() < CamposMinimos)
            return ocorrencia(linha, m_ultimoCnpj, QStringLiteral("Quantidade de dados insuficiênte para importação."));
        m_execucao->mostrarLinha(linha.numero);

        const QString cnpj = ExtraiDigitos(campos[Cnpj]);
        m_ultimoCnpj = cnpj;
        if (cnpj != m_cnpjAnterior) {
            // Without a row the previous CNPJ and its agreement stay as they
            // were: the next line of this CNPJ looks it up (and reports it)
            // again, and a line of the previous one goes on with its agreement.
            const qint64 convenio = buscarConvenio(cnpj);
            if (convenio <= 0)
                return ocorrencia(linha, cnpj, QStringLiteral("Convenio não encontrado."));
            m_convenio = convenio;
        }
        m_cnpjAnterior = cnpj;
        if (cnpj.isEmpty())
            return ocorrencia(linha, cnpj, QStringLiteral("Não foi possivel encontrar os dados do convenio no arquivo."));

        const QString matricula = MatriculaOitoDigitos(campos[Matricula]);
        const qint64 cliente = qint64(ValorNumerico(SelecionaValor(
            QStringLiteral("RC_CLI_CONV_RC_CLI"), QStringLiteral("MIN(CD_CLI)"),
            ComandoSql(QStringLiteral("RC_CLI_CONV_RC_CLI.CD_EMP = ? AND RC_CLI_CONV_RC_CLI.CD_CONV = ? AND "),
                       {ValorSql::inteiro(1), ValorSql::inteiro(m_convenio)})
                + CondicaoMatricula(QStringLiteral("RC_CLI_CONV_RC_CLI.MATRICULA"), matricula))));
        if (cliente <= 0)
            return ocorrencia(linha, cnpj,
                              QStringLiteral("Matricula não encontrada no convênio informado. Matricula: ") + matricula);

        const QString mensagem = AparaBrancos(RetiraCaracteresEspeciais(campos[Mensagem]));
        const ValorSql codigoCliente = ValorSql::inteiro(cliente);
        const bool jaRecebeu = ValorNumerico(SelecionaValor(
                                   m_tabela, QStringLiteral("CD_CLI"),
                                   ComandoSql(QStringLiteral("CD_EMP = ? AND CD_CLI = ?"), {ValorSql::inteiro(1), codigoCliente})))
            > 0;

        // From here on the member counts as messaged in this run, whether or
        // not the update below goes through. The table is asked once per
        // line, so it is keyed: a heap would be read whole for every line.
        // A member already in it is not written again.
        if (!jaRecebeu)
            Inserir(m_tabela, RegistroSql().inteiro(QStringLiteral("CD_EMP"), 1).valorColuna(QStringLiteral("CD_CLI"), codigoCliente));

        const ComandoSql doCliente(QStringLiteral("CD_EMP = ? AND CD_CLI = ?"),
                                   {ValorSql::inteiro(Global().CodigoEmpresa), codigoCliente});
        bool gravou;
        if (jaRecebeu) {
            // Notes that are null (the run's first update of this member
            // failed) take the message instead of swallowing it: text joined
            // to a null is null.
            const Dialeto& d = Global().Conexao.dialeto();
            gravou = AlterarExpressao(QStringLiteral("RC_CLI"), QStringLiteral("OBS"),
                                      ComandoSql(d.concatenar({d.isNull(QStringLiteral("OBS"), QStringLiteral("''")),
                                                               QStringLiteral("?")}),
                                                 {ValorSql::texto(QStringLiteral("\r\n") + mensagem)}),
                                      doCliente);
        } else {
            gravou = Alterar(QStringLiteral("RC_CLI"), RegistroSql().texto(QStringLiteral("OBS"), mensagem), doCliente);
        }
        if (!gravou)
            return ocorrencia(linha, cnpj, QStringLiteral("Erro no cadastro do mensagem do conveniado."));
        return true;
    }

    ExecucaoImportacao* m_execucao = nullptr;
    QString m_tabela;
    qint64 m_convenio = 0;
    QString m_cnpjAnterior;
    QString m_ultimoCnpj;
};

} // namespace

std::unique_ptr<TrabalhoImportacao> CriarCargaMensagens()
{
    return std::make_unique<CargaMensagens>();
}
