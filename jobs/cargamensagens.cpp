// CargaMensagens: a message for each listed member of an agreement, written
// into the notes (OBS) of the member's customer record. One line per
// message: CNPJ of the agreement#registration#message. The first message a
// member gets in a run replaces the notes; later ones in the same run are
// appended on new lines.
//
// The members already messaged, and what a file carries from line to line
// (the CNPJs last read), are kept beside the import journal under the
// file's entry, written in each line's transaction: a resumed file appends
// exactly where the interrupted one would have. The next file of the same
// run takes over the members messaged so far.

#include "db/conexao.h"
#include "db/dialeto.h"
#include "db/erro.h"
#include "db/estado.h"
#include "db/registros.h"
#include "db/sql.h"
#include "jobs/campos.h"
#include "jobs/diario.h"
#include "jobs/execucao.h"

#include <QSet>
#include "jobs/importacao.h"
#include "jobs/logocorrencia.h"
#include "jobs/matricula.h"

#include <QFileInfo>
#include <memory>

namespace {

enum CampoMensagem { Cnpj = 0, Matricula = 1, Mensagem = 2 };
constexpr int CamposMinimos = 3;

// What a file carries, in the journal's context table.
const QString ContextoCnpj = QStringLiteral("CNPJ");               // the CNPJ whose agreement is current
const QString ContextoUltimoCnpj = QStringLiteral("ULTIMO_CNPJ"); // the CNPJ of the last line that got that far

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
            return verLinha(linha) && ocorrencia(linha, m_ultimoCnpj, motivo);
        };
        // Each line leaves nothing behind but its database work (the
        // members messaged and the carried CNPJs included) and its
        // occurrences.
        cfg.linhasAgrupadas = true;
        ExecucaoImportacao execucao(opcoes, estado, painel, cfg);
        m_execucao = &execucao;
        m_chave = -1;
        // A simulation keeps what the run carries in memory: every
        // transaction it opens is undone.
        m_simular = opcoes.simular;
        m_contexto.definirSoMemoria(m_simular);
        m_mensagensSimuladas.clear();
        // The journal makes its tables; a run without it makes them here,
        // and nothing of an earlier run without it is carried over.
        execucao.aoIniciarExecucao([&opcoes] {
            return opcoes.simular || opcoes.diario || (EstadoImportacao::preparar() && EstadoImportacao::excluir(0));
        });
        execucao.aoEncerrarExecucao([this](bool interrompida) { return encerrarExecucao(interrompida); });
        execucao.aoIniciarArquivo([this](const QString&) { return iniciarArquivo(); });
        execucao.aoConcluirArquivo([this, &opcoes](const QString& arquivo) {
            // After the run's last file nothing is carried any further.
            return m_contexto.excluir() && (arquivo != opcoes.arquivos.constLast() || excluirMensagens());
        });
        execucao.executar([this](LinhaEntrada& linha) { return processar(linha); });
        m_execucao = nullptr;
    }

private:
    bool iniciarArquivo()
    {
        const qint64 id = m_execucao->idDiario();
        // The members messaged by the run's earlier files come along.
        if (m_chave >= 0 && m_chave != id && !m_simular && !passarMensagens(m_chave, id))
            return false;
        m_chave = id;
        m_ultimaLinhaVista = 0;
        // Without the journal no file is resumed.
        if (id == 0 && !(m_contexto.carregar(0) && m_contexto.excluir()))
            return false;
        return carregarEstado();
    }

    // What the file carries as the database holds it: nothing for a new
    // entry; for a resumed one, or lines run again after the database undid
    // their group, what the last committed line left.
    bool carregarEstado()
    {
        m_convenio = 0;
        m_convenioValido = true;
        if (!m_contexto.carregar(m_chave))
            return false;
        m_cnpjAnterior = m_contexto.valor(ContextoCnpj);
        m_ultimoCnpj = m_contexto.valor(ContextoUltimoCnpj);
        if (!m_cnpjAnterior.isEmpty()) {
            const ResultadoBusca convenio = buscarConvenio(m_cnpjAnterior);
            if (convenio.falhou())
                return FalhaNaConsulta(convenio);
            m_convenio = convenio.inteiro();
            m_convenioValido = m_convenio > 0;
        }
        return true;
    }

    // Lines share a transaction; when the database undoes one, the frame
    // runs its earlier lines again, and they find the state where the
    // database left it.
    bool verLinha(const LinhaEntrada& linha)
    {
        const bool outraVez = linha.numero <= m_ultimaLinhaVista;
        m_ultimaLinhaVista = linha.numero;
        return !outraVez || carregarEstado();
    }

    // The rows of entry `de` become rows of entry `para`, at once.
    static bool passarMensagens(qint64 de, qint64 para)
    {
        const QString tabela = EstadoImportacao::TabelaMensagem;
        Transacao t(Global().Conexao);
        return t.iniciada()
            && ExecutarSql(ComandoSql(QStringLiteral("INSERT INTO ") + tabela + QStringLiteral(" (ID, CD_EMP, CD_CLI) SELECT ")
                                          + NumeroSql(para) + QStringLiteral(", A.CD_EMP, A.CD_CLI FROM ") + tabela
                                          + QStringLiteral(" A WHERE A.ID = ? AND NOT EXISTS (SELECT 1 FROM ") + tabela
                                          + QStringLiteral(" B WHERE B.ID = ? AND B.CD_EMP = A.CD_EMP AND B.CD_CLI = A.CD_CLI)"),
                                      {ValorSql::inteiro(de), ValorSql::inteiro(para)}))
            && ExecutarSql(ComandoSql(QStringLiteral("DELETE FROM ") + tabela + QStringLiteral(" WHERE ID = ?"), {ValorSql::inteiro(de)}))
            && t.confirmar();
    }

    // A run that ends well carries nothing further (its last file may have
    // been refused); one that stopped keeps what its resume needs.
    bool encerrarExecucao(bool interrompida)
    {
        return interrompida || m_chave < 0 || excluirMensagens();
    }

    bool excluirMensagens()
    {
        m_mensagensSimuladas.clear();
        if (!m_simular && !ExecutarSql(ComandoSql(QStringLiteral("DELETE FROM ") + EstadoImportacao::TabelaMensagem + QStringLiteral(" WHERE ID = ?"),
                                    {ValorSql::inteiro(m_chave)})))
            return false;
        m_chave = -1;
        return true;
    }

    bool processar(LinhaEntrada& linha)
    {
        return verLinha(linha) && processarLinha(linha) && m_contexto.definir(ContextoCnpj, m_cnpjAnterior)
            && m_contexto.definir(ContextoUltimoCnpj, m_ultimoCnpj);
    }

    bool ocorrencia(const LinhaEntrada& linha, const QString& cnpj, const QString& texto)
    {
        return GravaLogConvenio(CampoLog(cnpj) + u'\t' + QString::number(linha.numero) + u'\t' + CampoLog(texto) + u'\t'
                                    + CampoLog(QFileInfo(linha.arquivo).fileName()),
                                m_execucao->estado());
    }

    // The agreement whose company's customer record holds the CNPJ (its
    // code as the value); not found when there is none.
    static ResultadoBusca buscarConvenio(const QString& cnpj)
    {
        EstadoGlobal& g = Global();
        g.SqlTabela = QStringLiteral("RC_CLI_CONV INNER JOIN RC_CLI ON RC_CLI_CONV.CD_EMP = RC_CLI.CD_EMP"
                                     " AND RC_CLI_CONV.CD_CLI = RC_CLI.CD_CLI");
        g.SqlCampos = QStringLiteral("RC_CLI_CONV.CD_CONV");
        const ComandoSql condicao(QStringLiteral("RC_CLI.CGC_CPF = ?"), {ValorSql::texto(cnpj)});
        g.SqlCondicao = condicao.literal();
        const ResultadoBusca r = SelecionarLinhas(g.RsConsulta, g.SqlTabela, g.SqlCampos, condicao, QString());
        if (!r.achou())
            return r;
        return ResultadoBusca::achado(g.RsConsulta.campo(QStringLiteral("Cd_Conv")));
    }

    bool processarLinha(LinhaEntrada& linha)
    {
        const QStringList& campos = linha.campos;
        if (campos.size() < CamposMinimos)
            return ocorrencia(linha, m_ultimoCnpj, QStringLiteral("Quantidade de dados insuficiênte para importação."));
        m_execucao->mostrarLinha(linha.numero);

        const QString cnpj = ExtraiDigitos(campos[Cnpj]);
        m_ultimoCnpj = cnpj;
        if (cnpj != m_cnpjAnterior || !m_convenioValido) {
            // Without a row the previous CNPJ and its agreement stay as they
            // were: the next line of this CNPJ looks it up (and reports it)
            // again, and a line of the previous one goes on with its agreement.
            const ResultadoBusca busca = buscarConvenio(cnpj);
            if (busca.falhou())
                return FalhaNaConsulta(busca);
            const qint64 convenio = busca.inteiro();
            if (convenio <= 0)
                return ocorrencia(linha, cnpj, QStringLiteral("Convenio não encontrado."));
            m_convenio = convenio;
            m_convenioValido = true;
        }
        m_cnpjAnterior = cnpj;
        if (cnpj.isEmpty())
            return ocorrencia(linha, cnpj, QStringLiteral("Não foi possivel encontrar os dados do convenio no arquivo."));

        const QString matricula = MatriculaOitoDigitos(campos[Matricula]);
        const ResultadoBusca membro = SelecionaValor(
            QStringLiteral("RC_CLI_CONV_RC_CLI"), QStringLiteral("MIN(CD_CLI)"),
            ComandoSql(QStringLiteral("RC_CLI_CONV_RC_CLI.CD_EMP = ? AND RC_CLI_CONV_RC_CLI.CD_CONV = ? AND "),
                       {ValorSql::inteiro(1), ValorSql::inteiro(m_convenio)})
                + CondicaoMatricula(QStringLiteral("RC_CLI_CONV_RC_CLI.MATRICULA"), matricula));
        if (membro.falhou())
            return FalhaNaConsulta(membro);
        const qint64 cliente = membro.inteiro();
        if (cliente <= 0)
            return ocorrencia(linha, cnpj,
                              QStringLiteral("Matricula não encontrada no convênio informado. Matricula: ") + matricula);

        // The message is the rest of the line: a "#" in it is part of the
        // text, not the start of a field nobody reads.
        const QString mensagem = AparaBrancos(RetiraCaracteresEspeciais(campos.mid(Mensagem).join(u'#')));
        const ValorSql codigoCliente = ValorSql::inteiro(cliente);
        const ValorSql chave = ValorSql::inteiro(m_chave);
        // Read as "not yet" after a failure, the member's earlier messages of
        // this run would be replaced instead of added to.
        bool jaRecebeu = false;
        if (m_simular) {
            jaRecebeu = m_mensagensSimuladas.contains(cliente);
            m_mensagensSimuladas.insert(cliente);
        } else {
            const ResultadoBusca recebeu = SelecionaValor(EstadoImportacao::TabelaMensagem, QStringLiteral("CD_CLI"),
                                                          ComandoSql(QStringLiteral("ID = ? AND CD_EMP = ? AND CD_CLI = ?"),
                                                                     {chave, ValorSql::inteiro(1), codigoCliente}));
            if (recebeu.falhou())
                return FalhaNaConsulta(recebeu);
            jaRecebeu = recebeu.inteiro() > 0;
        }

        // From here on the member counts as messaged in this run, whether or
        // not the update below goes through; a member already counted is not
        // written again. Written with the line: a row that cannot be written
        // stops the run, since the member's next message would replace the
        // notes instead of joining them.
        if (!jaRecebeu && !m_simular
            && !Inserir(EstadoImportacao::TabelaMensagem,
                        RegistroSql().valorColuna(QStringLiteral("ID"), chave).inteiro(QStringLiteral("CD_EMP"), 1).valorColuna(QStringLiteral("CD_CLI"), codigoCliente)))
            return false;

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
        RegistrarDesfecho(Desfecho::MensagemGravada);
        return true;
    }

    ExecucaoImportacao* m_execucao = nullptr;
    qint64 m_chave = -1; // the entry whose rows hold the members messaged in this run
    qint64 m_ultimaLinhaVista = 0;
    ContextoImportacao m_contexto;
    bool m_simular = false;
    QSet<qint64> m_mensagensSimuladas; // a simulation's members messaged in this run
    qint64 m_convenio = 0;
    bool m_convenioValido = true; // m_convenio is the agreement of m_cnpjAnterior
    QString m_cnpjAnterior;
    QString m_ultimoCnpj;
};

} // namespace

std::unique_ptr<TrabalhoImportacao> CriarCargaMensagens()
{
    return std::make_unique<CargaMensagens>();
}
