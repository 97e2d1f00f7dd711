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
#include <QHash>
#include <QSet>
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
        cfg.aoLerAdiante = [this](const QList<LinhaEntrada>& linhas) { lerAdiante(linhas); };
        // What the file carries is read back only after a commit (a resume,
        // or lines run again after their group was undone): on a server it
        // is written once per group, as the group's last line left it, not
        // a statement for each line that names another CNPJ.
        cfg.aoConfirmarGrupo = [this] { return !contextoPorGrupo() || guardarContexto(); };
        m_servidor = Global().Conexao.dialeto().servidorRemoto();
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

    // What a group's lines look up, read for all of them at once before
    // they run: the agreements of their CNPJs, the members of their
    // registrations, and which of those members this run messaged already
    // (a line sees the members the lines before it messaged over that).
    // A line run again, or whose answer is not here, looks up itself.
    void lerAdiante(const QList<LinhaEntrada>& linhas)
    {
        esquecerAdiante();
        if (linhas.isEmpty())
            return;
        m_ultimaLinhaAdiante = linhas.first().numero - 1;
        const ErroPendente pendente = Err();
        QStringList cnpjs;
        for (const LinhaEntrada& l : linhas) {
            if (!l.recusa.isEmpty() || l.campos.size() < CamposMinimos)
                continue;
            const QString cnpj = ExtraiDigitos(l.campos[Cnpj]);
            if (!cnpj.isEmpty() && !cnpjs.contains(cnpj))
                cnpjs << cnpj;
        }
        QList<ComandoSql> condicoes;
        for (const QString& c : std::as_const(cnpjs))
            condicoes << ComandoSql(QStringLiteral("RC_CLI.CGC_CPF = ?"), {ValorSql::texto(c)});
        QList<QList<QVariantList>> r;
        if (condicoes.isEmpty() || !ConsultarVarias(TabelaConvenio, QStringLiteral("RC_CLI_CONV.CD_CONV"), condicoes, r)) {
            Err() = pendente;
            return;
        }
        for (qsizetype i = 0; i < cnpjs.size(); ++i)
            m_convenios.insert(cnpjs[i], r[i].isEmpty() ? 0 : qint64(ValorNumerico(r[i].first().value(0))));
        // Registrations compared as they are (the most of them) go in one
        // list joined to the members, which the server plans once; the rest
        // (the case rule, the padded comparison) are look-ups of their own,
        // a branch each of a UNION ALL.
        QStringList chaves;
        QList<QList<ValorSql>> formas; // agreement, stored form
        QList<qsizetype> chaveDaForma;
        QList<qsizetype> chaveDaCondicao;
        condicoes.clear();
        for (const LinhaEntrada& l : linhas) {
            if (!l.recusa.isEmpty() || l.campos.size() < CamposMinimos)
                continue;
            const qint64 convenio = m_convenios.value(ExtraiDigitos(l.campos[Cnpj]));
            const QString matricula = MatriculaOitoDigitos(l.campos[Matricula]);
            const QString chave = QString::number(convenio) + u'\n' + matricula;
            if (convenio <= 0 || chaves.contains(chave))
                continue;
            chaves << chave;
            QList<ValorSql> comoSao;
            // Nobody has it: the line's own look-up would only say so.
            if (MatriculaNaoAchaNinguem(matricula))
                continue;
            if (FormasComparadasComoSao(matricula, comoSao)) {
                for (const ValorSql& f : std::as_const(comoSao)) {
                    formas << QList<ValorSql>{ValorSql::inteiro(convenio), f};
                    chaveDaForma << chaves.size() - 1;
                }
            } else {
                condicoes << condicaoMembro(convenio, matricula);
                chaveDaCondicao << chaves.size() - 1;
            }
        }
        // The least member of each registration, as MIN(CD_CLI) gives it;
        // a registration without rows has none (0: not found).
        QList<qint64> menor(chaves.size(), 0);
        QList<bool> achou(chaves.size(), false);
        const auto tomar = [&menor, &achou](qsizetype chave, const QList<QVariantList>& linhasDaChave) {
            for (const QVariantList& l : linhasDaChave) {
                if (EhNulo(l.value(0)))
                    continue;
                const qint64 m = qint64(ValorNumerico(l.value(0)));
                if (!achou[chave] || m < menor[chave])
                    menor[chave] = m;
                achou[chave] = true;
            }
        };
        if (!formas.isEmpty()) {
            if (!ConsultarPorChaves(QStringLiteral("M.CD_CLI"), {QStringLiteral("CD_CONV"), QStringLiteral("MATRICULA")}, formas,
                                    QStringLiteral("RC_CLI_CONV_RC_CLI M ON M.CD_EMP = 1 AND M.CD_CONV = CAST(K.CD_CONV AS INT)"
                                                   " AND M.MATRICULA = K.MATRICULA"),
                                    r)) {
                Err() = pendente;
                return;
            }
            for (qsizetype i = 0; i < formas.size(); ++i)
                tomar(chaveDaForma[i], r[i]);
        }
        if (!condicoes.isEmpty()) {
            if (!ConsultarVarias(QStringLiteral("RC_CLI_CONV_RC_CLI"), QStringLiteral("MIN(CD_CLI)"), condicoes, r)) {
                Err() = pendente;
                return;
            }
            for (qsizetype i = 0; i < condicoes.size(); ++i)
                tomar(chaveDaCondicao[i], r[i]);
        }
        if (chaves.isEmpty()) {
            Err() = pendente;
            return;
        }
        QList<qint64> membros;
        QList<QList<ValorSql>> chavesMembros;
        for (qsizetype i = 0; i < chaves.size(); ++i) {
            const qint64 membro = menor[i];
            m_membros.insert(chaves[i], membro);
            if (membro > 0 && !membros.contains(membro)) {
                membros << membro;
                chavesMembros << QList<ValorSql>{ValorSql::inteiro(m_chave), ValorSql::inteiro(1), ValorSql::inteiro(membro)};
            }
        }
        if (!chavesMembros.isEmpty()
            && ConsultarPorChaves(QStringLiteral("M.CD_CLI"), {QStringLiteral("ID"), QStringLiteral("CD_EMP"), QStringLiteral("CD_CLI")},
                                  chavesMembros,
                                  EstadoImportacao::TabelaMensagem
                                      + QStringLiteral(" M ON M.ID = CAST(K.ID AS INT) AND M.CD_EMP = CAST(K.CD_EMP AS INT)"
                                                       " AND M.CD_CLI = CAST(K.CD_CLI AS INT)"),
                                  r))
            for (qsizetype i = 0; i < membros.size(); ++i)
                m_recebidos.insert(membros[i], !r[i].isEmpty() && qint64(ValorNumerico(r[i].first().value(0))) > 0);
        Err() = pendente;
    }

    // What the last commit took in, the database now shows.
    void verConfirmacoes()
    {
        if (m_execucao->confirmacoes() != m_confirmacoesVistas) {
            m_confirmacoesVistas = m_execucao->confirmacoes();
            m_mensagemPendente.clear();
        }
    }

    void esquecerAdiante()
    {
        verConfirmacoes();
        m_convenios.clear();
        m_membros.clear();
        m_recebidos.clear();
        // Rows still held for the commit are not what a reading sees.
        m_mensagemDesdeLeitura = m_mensagemPendente;
    }

    ComandoSql condicaoMembro(qint64 convenio, const QString& matricula) const
    {
        return ComandoSql(QStringLiteral("RC_CLI_CONV_RC_CLI.CD_EMP = ? AND RC_CLI_CONV_RC_CLI.CD_CONV = ? AND "),
                          {ValorSql::inteiro(1), ValorSql::inteiro(convenio)})
            + CondicaoMatricula(QStringLiteral("RC_CLI_CONV_RC_CLI.MATRICULA"), matricula);
    }

    bool processar(LinhaEntrada& linha)
    {
        // A line run again (its group undone) looks everything up itself.
        if (linha.numero <= m_ultimaLinhaAdiante) {
            m_mensagemPendente.clear();
            esquecerAdiante();
        }
        m_ultimaLinhaAdiante = linha.numero;
        verConfirmacoes();
        return verLinha(linha) && processarLinha(linha) && (contextoPorGrupo() || guardarContexto());
    }

    bool contextoPorGrupo() const { return m_servidor && m_execucao->agrupando(); }

    // What the line leaves for the next one.
    bool guardarContexto()
    {
        return m_contexto.definir(ContextoCnpj, m_cnpjAnterior) && m_contexto.definir(ContextoUltimoCnpj, m_ultimoCnpj);
    }

    bool ocorrencia(const LinhaEntrada& linha, const QString& cnpj, const QString& texto)
    {
        return GravaLogConvenio(CampoLog(cnpj) + u'\t' + QString::number(linha.numero) + u'\t' + CampoLog(texto) + u'\t'
                                    + CampoLog(QFileInfo(linha.arquivo).fileName()),
                                m_execucao->estado());
    }

    // The agreement whose company's customer record holds the CNPJ (its
    // code as the value); not found when there is none.
    inline static const QString TabelaConvenio = QStringLiteral(
        "RC_CLI_CONV INNER JOIN RC_CLI ON RC_CLI_CONV.CD_EMP = RC_CLI.CD_EMP AND RC_CLI_CONV.CD_CLI = RC_CLI.CD_CLI");

    ResultadoBusca convenioDe(const QString& cnpj) const
    {
        if (const auto it = m_convenios.constFind(cnpj); it != m_convenios.cend())
            return *it > 0 ? ResultadoBusca::achado(*it) : ResultadoBusca::naoAchado();
        return buscarConvenio(cnpj);
    }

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
            const ResultadoBusca busca = convenioDe(cnpj);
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
        const auto lido = m_membros.constFind(QString::number(m_convenio) + u'\n' + matricula);
        const ResultadoBusca membro = lido != m_membros.cend()
            ? (*lido > 0 ? ResultadoBusca::achado(*lido) : ResultadoBusca::naoAchado())
            : SelecionaValor(QStringLiteral("RC_CLI_CONV_RC_CLI"), QStringLiteral("MIN(CD_CLI)"), condicaoMembro(m_convenio, matricula));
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
            jaRecebeu = m_mensagemPendente.contains(cliente) || m_mensagemDesdeLeitura.contains(cliente);
            const auto lidoRecebeu = m_recebidos.constFind(cliente);
            if (!jaRecebeu && lidoRecebeu != m_recebidos.cend()) {
                jaRecebeu = *lidoRecebeu;
            } else if (!jaRecebeu) {
                const ResultadoBusca recebeu = SelecionaValor(EstadoImportacao::TabelaMensagem, QStringLiteral("CD_CLI"),
                                                              ComandoSql(QStringLiteral("ID = ? AND CD_EMP = ? AND CD_CLI = ?"),
                                                                         {chave, ValorSql::inteiro(1), codigoCliente}));
                if (recebeu.falhou())
                    return FalhaNaConsulta(recebeu);
                jaRecebeu = recebeu.inteiro() > 0;
            }
        }

        // From here on the member counts as messaged in this run, whether or
        // not the update below goes through; a member already counted is not
        // written again. Written with the line: a row that cannot be written
        // stops the run, since the member's next message would replace the
        // notes instead of joining them.
        // Held for the group's commit with its other rows; the lines after
        // it see the member as messaged.
        if (!jaRecebeu && !m_simular) {
            if (!m_execucao->inserirNoGrupo(EstadoImportacao::TabelaMensagem,
                                            RegistroSql().valorColuna(QStringLiteral("ID"), chave).inteiro(QStringLiteral("CD_EMP"), 1).valorColuna(QStringLiteral("CD_CLI"), codigoCliente)))
                return false;
            m_mensagemPendente.insert(cliente);
            m_mensagemDesdeLeitura.insert(cliente);
        }

        // Held for the group's commit with the other lines' notes: a
        // member's later messages in the group join the one held.
        const RegistroSql doCliente = RegistroSql().inteiro(QStringLiteral("CD_EMP"), Global().CodigoEmpresa).valorColuna(QStringLiteral("CD_CLI"), codigoCliente);
        bool gravou;
        if (jaRecebeu) {
            // Notes that are null (the run's first update of this member
            // failed) take the message instead of swallowing it: text joined
            // to a null is null.
            gravou = m_execucao->anexarNoGrupo(QStringLiteral("RC_CLI"), QStringLiteral("OBS"), QStringLiteral("\r\n") + mensagem, doCliente);
        } else {
            gravou = m_execucao->alterarNoGrupo(QStringLiteral("RC_CLI"), RegistroSql().texto(QStringLiteral("OBS"), mensagem), doCliente);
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
    bool m_servidor = false;
    QSet<qint64> m_mensagensSimuladas; // a simulation's members messaged in this run
    qint64 m_convenio = 0;
    bool m_convenioValido = true; // m_convenio is the agreement of m_cnpjAnterior
    QString m_cnpjAnterior;
    QString m_ultimoCnpj;
    // Read ahead for the group (see lerAdiante).
    QHash<QString, qint64> m_convenios; // CNPJ -> agreement (0: none)
    QHash<QString, qint64> m_membros;   // agreement + "\n" + registration -> member (0: none)
    QHash<qint64, bool> m_recebidos;    // member -> messaged in this run, as read
    // Members messaged by earlier lines: since the last commit, and since
    // the group was read ahead.
    QSet<qint64> m_mensagemPendente;
    QSet<qint64> m_mensagemDesdeLeitura;
    qint64 m_ultimaLinhaAdiante = 0;
    qint64 m_confirmacoesVistas = 0;
};

} // namespace

std::unique_ptr<TrabalhoImportacao> CriarCargaMensagens()
{
    return std::make_unique<CargaMensagens>();
}
