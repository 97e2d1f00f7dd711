#include "jobs/execucao.h"

#include "db/configuracao.h"
#include "db/erro.h"
#include "db/estado.h"
#include "db/logsistema.h"
#include "db/operador.h"
#include "db/sql.h"
#include "jobs/execucaointerna.h"
#include "jobs/logocorrencia.h"
#include "services/trataerro.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {
// A deadlock's victim runs its line again this many times before the run
// stops on it.
constexpr int TentativasImpasse = 10;
ObservadorExecucao g_observador = nullptr;
ErroPendente g_falhaConsulta;
}

void NotificarExecucao(PontoExecucao ponto, qint64 linha)
{
    if (g_observador)
        g_observador(ponto, linha);
}

ErroPendente& FalhaConsultaDaLinha()
{
    return g_falhaConsulta;
}

void DefinirObservadorExecucao(ObservadorExecucao observador)
{
    g_observador = observador;
}

bool FalhaNaConsulta(const ResultadoBusca& resultado)
{
    Err() = resultado.erro();
    return FalhaNaConsulta();
}

bool FalhaNaConsulta()
{
    g_falhaConsulta = Err();
    return false;
}

// ---------------------------------------------------------------------------
// Labels

QString TextoLinha(qint64 numero)
{
    return QStringLiteral("Linha: ") + QString::number(numero).rightJustified(2, u'0');
}

QString TextoImportadoPorOutraEstacao(const QString& arquivo)
{
    return QStringLiteral("O arquivo %1 começou a ser importado por outra estação neste momento; não foi importado outra vez.")
        .arg(arquivo);
}

QString TextoLinhaLonga()
{
    return QStringLiteral("Linha com mais de %1 caracteres: não importada").arg(LeitorLinhas::LimiteLinha);
}

QString TextoCaractereControle(int campo, char16_t caractere)
{
    return QStringLiteral("Campo %1 com caractere de controle 0x%2: linha não importada")
        .arg(campo)
        .arg(QString::number(uint(caractere), 16).toUpper().rightJustified(2, u'0'));
}

QString TextoArquivo(int concluidos, int total, const QString& nome)
{
    return QStringLiteral("Arquivo ") + QString::number(concluidos) + QStringLiteral(" de ") + QString::number(total)
        + QStringLiteral(" Arq:") + nome;
}

// ---------------------------------------------------------------------------
// ExecucaoImportacao

ExecucaoImportacao::ExecucaoImportacao(const OpcoesImportacao& opcoes, EstadoExecucao& estado, PainelImportacao& painel,
                                       Configuracao configuracao)
    : m_opcoes(opcoes), m_estado(estado), m_painel(painel),
      m_acompanhamento(dynamic_cast<AcompanhamentoExecucao*>(&painel)), m_cfg(std::move(configuracao))
{
}

QString ExecucaoImportacao::limpar(const QString& linha, LimpezaLinha limpeza)
{
    if (limpeza == LimpezaLinha::Nenhuma)
        return linha;
    // Only blanks are trimmed here, not tabs: a tab before a blank at the
    // start of a line leaves that blank once the tabs are deleted.
    qsizetype ini = 0;
    qsizetype fim = linha.size();
    while (ini < fim && linha[ini] == u' ')
        ++ini;
    while (fim > ini && linha[fim - 1] == u' ')
        --fim;
    QString r = linha.mid(ini, fim - ini);
    if (limpeza == LimpezaLinha::AparaRemoveTabulacoes) {
        if (r.contains(u'\t'))
            r.remove(u'\t');
    } else if (r.contains(QStringLiteral("  "))) {
        r.replace(QStringLiteral("  "), QString());
    }
    return r;
}

namespace {

// The occurrence of a line holding a control character other than TAB
// (TAB is a blank to every job); empty when it holds none.
QString recusaCaracteres(const QString& texto, QChar separador)
{
    int campo = 1;
    for (const QChar c : texto) {
        if (c == separador)
            ++campo;
        else if (c != u'\t' && (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F)))
            return TextoCaractereControle(campo, c.unicode());
    }
    return {};
}

} // namespace

QString ExecucaoImportacao::caminhoArquivo(const QString& nome) const
{
    if (QDir::isAbsolutePath(nome) || m_opcoes.pasta.isEmpty())
        return nome;
    QString pasta = m_opcoes.pasta;
    if (pasta.endsWith(u'/') || pasta.endsWith(u'\\'))
        pasta.chop(1);
    return pasta + u'/' + nome;
}

void ExecucaoImportacao::mostrarLinha(qint64 numero)
{
    m_painel.definirLinha(TextoLinha(numero));
    ProcessarEventos();
}

bool ExecucaoImportacao::iniciar()
{
    MouseOcupado();
    m_caminhoLog = PastaAplicacao() + u'/' + (m_opcoes.simular ? NomeLogSimulacao(m_cfg.arquivoLog) : m_cfg.arquivoLog);
    m_resumo.caminhoLog = m_caminhoLog;
    if (m_cfg.gravarArquivoLog)
        m_estado.ArquivoLog = m_caminhoLog;
    // A run that resumes an interrupted file keeps the log of its first
    // part; a run whose every file the journal refused touches no log (the
    // log is the last import's, which the operator may not have read yet).
    const PlanoArquivo* retomado = nullptr;
    bool todosRecusados = !m_planos.isEmpty();
    for (const PlanoArquivo& p : std::as_const(m_planos)) {
        if (p.decisao == DecisaoRepeticao::Retomar && (!retomado || p.idDiario > retomado->idDiario))
            retomado = &p;
        todosRecusados = todosRecusados && p.conhecido && p.decisao == DecisaoRepeticao::Recusar;
    }
    if (retomado) {
        // The log goes back to where it stood at the interrupted file's last
        // commit: what the lines after it logged is logged again when they
        // run again. Not when a later import of this kind has made the log
        // over since (its length would say nothing of this log).
        if (retomado->tamanhoLog >= 0) {
            bool falhou = false;
            const qint64 ultima = m_diario.ultimaEntrada(m_cfg.arquivoLog, &falhou);
            if (Global().Conexao.falhaGrave()) {
                Err() = Global().Conexao.ultimaFalhaGrave();
                return false;
            }
            // Unread, it is not "another import made the log over": the
            // log would keep the occurrences its lines are about to log again.
            if (falhou)
                return false;
            if (ultima == retomado->idDiario && !cortarLog(retomado->tamanhoLog))
                return false;
        }
    } else if (!todosRecusados && QFileInfo::exists(m_caminhoLog) && !QFile::remove(m_caminhoLog)) {
        Err().definir(CodigoErro::FalhaArquivo, QStringLiteral("Log de ocorrências"),
                      QStringLiteral("Não foi possível apagar o log de ocorrências %1").arg(m_caminhoLog));
        return false;
    }
    m_maximo = 0;
    m_valor = 0;
    if (m_cfg.progresso == ProgressoExecucao::PorArquivo) {
        m_maximo = m_opcoes.arquivos.size();
        m_painel.definirProgressoMaximo(m_maximo);
    }
    m_painel.definirProgressoValor(0);
    return true;
}

bool ExecucaoImportacao::executar(const AoLerLinha& aoLerLinha)
{
    ConexaoBanco& conexao = Global().Conexao;
    const bool ensaioAntes = conexao.ensaio();
    conexao.definirEnsaio(m_opcoes.simular);
    IniciarContagemDesfechos();
    const bool ok = rodarExecucao(aoLerLinha);
    conexao.definirEnsaio(ensaioAntes);
    return ok;
}

bool ExecucaoImportacao::rodarExecucao(const AoLerLinha& aoLerLinha)
{
    m_resumo = {};
    m_resumo.simulacao = m_opcoes.simular;
    m_encerrada = false;
    m_encerramentoTrabalhoFeito = false;
    m_falhaJaTratada = false;
    m_ocorrenciasInicio = OcorrenciasGravadas();
    // An earlier run that stopped on the database leaves its failure on the
    // connection; this run finds out for itself whether it still holds.
    Global().Conexao.limparFalhaGrave();
    if (!decidirArquivos()) {
        falhar();
        return false;
    }
    NotificarExecucao(PontoExecucao::Decididos, 0);
    if (!iniciar() || (m_aoIniciarExecucao && !m_aoIniciarExecucao())) {
        falhar();
        return false;
    }
    limparGrupo();
    m_agrupar = m_cfg.linhasAgrupadas && Global().Conexao.estaAberta() && Global().Conexao.linhasPorTransacao() > 1;
    ReterOcorrencias(m_agrupar);
    for (int i = 0; i < m_opcoes.arquivos.size(); ++i) {
        if (!processarArquivo(i, aoLerLinha)) {
            falhar();
            return false;
        }
    }
    if (!encerrarTrabalho(false)) {
        falhar();
        return false;
    }
    encerrar(false);
    return true;
}

bool ExecucaoImportacao::decidirArquivos()
{
    m_planos.clear();
    m_planos.resize(m_opcoes.arquivos.size());
    // Every file is looked at before the first line of any is read: one
    // the frame cannot read as lines of text stops the run before it has
    // changed anything.
    for (qsizetype i = 0; i < m_opcoes.arquivos.size(); ++i) {
        PlanoArquivo& plano = m_planos[i];
        const QString caminho = caminhoArquivo(m_opcoes.arquivos[i]);
        const ExameArquivo exame = ExaminarArquivo(caminho, usaDiario());
        if (!exame.naoComum.isEmpty())
            return false;
        if (!exame.unicodeLargo.isEmpty()) {
            Err().definir(CodigoErro::FalhaArquivo, QStringLiteral("Arquivo de importação"),
                          TextoUnicodeLargo(caminho, exame.unicodeLargo));
            return false;
        }
        if (!exame.aberto) {
            // Without the journal, the reading reports it when it gets there.
            if (usaDiario())
                return false;
            Err().limpar();
            continue;
        }
        plano.hash = exame.hash;
        plano.tamanho = exame.tamanho;
        plano.vazio = exame.tamanho == 0;
        plano.utf8 = exame.utf8;
    }
    if (!usaDiario())
        return true;
    if (!m_diario.preparar())
        return false;
    const QString tipo = m_cfg.arquivoLog;
    QStringList vistosNaExecucao;
    for (qsizetype i = 0; i < m_opcoes.arquivos.size(); ++i) {
        PlanoArquivo& plano = m_planos[i];
        // Nothing to import, nor to journal: an empty file is no import
        // (and one empty file is not "the same" as another imported before).
        if (plano.vazio)
            continue;
        plano.conhecido = true;
        std::optional<SituacaoDiario> situacao;
        const QString chave = plano.hash + u':' + QString::number(plano.tamanho);
        if (vistosNaExecucao.contains(chave)) {
            // The same content twice in one run: the second would credit
            // everything again.
            SituacaoDiario s;
            s.tipo = tipo;
            s.situacao = Diario::Concluido;
            situacao = s;
        } else {
            bool ok = false;
            situacao = m_diario.ultimo(tipo, plano.hash, plano.tamanho, &ok);
            if (!ok) {
                if (Global().Conexao.falhaGrave())
                    Err() = Global().Conexao.ultimaFalhaGrave();
                return false;
            }
        }
        vistosNaExecucao << chave;
        if (!situacao)
            continue;
        plano.idVisto = situacao->id;
        DecisaoRepeticao d = m_opcoes.decidirRepeticao ? m_opcoes.decidirRepeticao(m_opcoes.arquivos[i], *situacao)
                                                        : DecisaoRepeticao::Recusar;
        // Only an import that did not finish can be resumed.
        if (d == DecisaoRepeticao::Retomar && (situacao->situacao == Diario::Concluido || situacao->id == 0))
            d = DecisaoRepeticao::Recusar;
        plano.decisao = d;
        if (d == DecisaoRepeticao::Retomar) {
            plano.idDiario = situacao->id;
            plano.linhaInicial = situacao->ultimaLinha;
            plano.tamanhoLog = situacao->tamanhoLog;
        }
    }
    return true;
}

void ExecucaoImportacao::desfazerTudo()
{
    DescartarDesfechos();
    ConexaoBanco& conexao = Global().Conexao;
    const ErroPendente pendente = Err();
    while (conexao.emTransacao())
        conexao.desfazerTransacao();
    Err() = pendente;
}

bool ExecucaoImportacao::chamarTrabalho(LinhaEntrada& linha, const AoLerLinha& aoLerLinha)
{
    if (linha.recusa.isEmpty())
        return aoLerLinha(linha);
    return m_cfg.aoLinhaRecusada(linha, linha.recusa);
}

qint64 ExecucaoImportacao::tamanhoLog() const
{
    return QFileInfo(m_caminhoLog).size();
}

bool ExecucaoImportacao::cortarLog(qint64 tamanho)
{
    if (tamanho < 0 || tamanhoLog() <= tamanho)
        return true;
    QFile log(m_caminhoLog);
    if (log.resize(tamanho))
        return true;
    Err().definir(CodigoErro::FalhaArquivo, QStringLiteral("Log de ocorrências"),
                  QStringLiteral("Não foi possível cortar o log de ocorrências %1 de volta a %2 bytes: %3")
                      .arg(m_caminhoLog)
                      .arg(tamanho)
                      .arg(log.errorString()));
    return false;
}

bool ExecucaoImportacao::novaTentativa(int& tentativas)
{
    // The transaction the server chose as a deadlock's victim is undone
    // (its locks released, so the other session finishes), and after a
    // short wait, a little different each time, the work runs again.
    ConexaoBanco& conexao = Global().Conexao;
    const ErroPendente impasse = conexao.ultimoImpasse();
    desfazerTudo();
    conexao.limparImpasse();
    if (++tentativas > TentativasImpasse) {
        Err() = impasse;
        return false;
    }
    Aguarda(0.02 * tentativas + QRandomGenerator::global()->bounded(50) / 1000.0);
    return true;
}

bool ExecucaoImportacao::rodarLinha(LinhaEntrada& linha, const AoLerLinha& aoLerLinha)
{
    // Each line is one transaction of the run's own, with the journal's
    // mark inside it: the line and the mark are in the database together or
    // not at all. A job's own transaction nests inside as a savepoint.
    ConexaoBanco& conexao = Global().Conexao;
    // Without a database (the frame's own tests) there is nothing to wrap.
    if (!conexao.estaAberta())
        return chamarTrabalho(linha, aoLerLinha);
    if (!conexao.iniciarTransacao())
        return false;
    const int nivel = conexao.nivelTransacao();
    bool ok = chamarTrabalho(linha, aoLerLinha);
    if (ok && conexao.nivelTransacao() != nivel) {
        Err().definir(CodigoErro::ComandoRejeitado, QStringLiteral("Importação"),
                      QStringLiteral("A linha %1 deixou uma transação aberta.").arg(linha.numero));
        ok = false;
    }
    if (ok && !conexao.falhaGrave() && !conexao.vitimaImpasse()) {
        // The log's length goes with the mark: a resume cuts the log back
        // to it, so the occurrence of a line whose commit never came is
        // not there twice.
        NotificarExecucao(PontoExecucao::LogGravado, linha.numero);
        const qint64 tamanho = tamanhoLog();
        if (m_diario.marcar(linha.numero, tamanho) && conexao.confirmarTransacao()) {
            ConfirmarDesfechos();
            m_tamanhoLogConfirmado = tamanho;
            NotificarExecucao(PontoExecucao::Confirmada, linha.numero);
            return true;
        }
    }
    desfazerTudo();
    return false;
}

bool ExecucaoImportacao::reconectar()
{
    // The database failed, not the line: stop here, and let the operator
    // put the database back and carry on from this same line. Jobs that
    // keep things on the connection for the whole run (a temporary table)
    // cannot go on over a new connection.
    ConexaoBanco& conexao = Global().Conexao;
    m_resumo.falhaBanco = true;
    Err() = conexao.ultimaFalhaGrave();
    const bool reconectavel = !m_aoIniciarExecucao && !m_aoEncerrarExecucao && !m_aoConcluirArquivo;
    if (!TrataErro(true, reconectavel, false)) {
        m_falhaJaTratada = true;
        return false;
    }
    conexao.fechar();
    conexao.limparFalhaGrave();
    if (!Conectar(conexao)) {
        m_falhaJaTratada = true;
        return false;
    }
    MouseOcupado();
    return true;
}

bool ExecucaoImportacao::consultaFalhouNaLinha() const
{
    const ErroPendente& e = Err();
    // A database that is gone, or that cannot be written, is the
    // reconnection's: its failure is not the look-up's.
    return FalhaConsultaDaLinha().existe() && e.numero == FalhaConsultaDaLinha().numero && e.origem == FalhaConsultaDaLinha().origem
        && e.descricao == FalhaConsultaDaLinha().descricao && !Global().Conexao.falhaGrave();
}

bool ExecucaoImportacao::repetirLinha()
{
    // The line is undone by now: nothing it wrote is held while the
    // operator decides.
    FalhaConsultaDaLinha().limpar();
    if (TrataErro(true, true, false))
        return true;
    m_falhaJaTratada = true;
    return false;
}

bool ExecucaoImportacao::linhaComReconexao(LinhaEntrada& linha, const AoLerLinha& aoLerLinha)
{
    if (m_agrupar)
        return linhaAgrupada(linha, aoLerLinha);
    ConexaoBanco& conexao = Global().Conexao;
    // The job may rewrite its fields: a line runs again as it was read.
    const LinhaEntrada lida = linha;
    int tentativas = 0;
    for (;;) {
        conexao.limparFalhaGrave();
        FalhaConsultaDaLinha().limpar();
        const qint64 antes = tamanhoLog();
        const bool ok = rodarLinha(linha, aoLerLinha);
        if (conexao.vitimaImpasse()) {
            // Run again, with what it logged before the deadlock taken back.
            if (!novaTentativa(tentativas) || !cortarLog(antes))
                return false;
            linha = lida;
            continue;
        }
        if (!ok && consultaFalhouNaLinha()) {
            if (!repetirLinha() || !cortarLog(antes))
                return false;
            linha = lida;
            continue;
        }
        if (!conexao.falhaGrave())
            return ok;
        if (!reconectar() || !cortarLog(antes))
            return false;
        linha = lida;
    }
}


bool ExecucaoImportacao::encerrarTrabalho(bool interrompida)
{
    if (m_encerramentoTrabalhoFeito || !m_aoEncerrarExecucao)
        return true;
    m_encerramentoTrabalhoFeito = true;
    return m_aoEncerrarExecucao(interrompida);
}

bool ExecucaoImportacao::processarArquivo(int indice, const AoLerLinha& aoLerLinha)
{
    const QString nome = m_opcoes.arquivos[indice];
    const QString caminho = caminhoArquivo(nome);
    const int total = int(m_opcoes.arquivos.size());
    const PlanoArquivo plano = m_planos.value(indice);
    if (plano.conhecido) {
        if (plano.decisao == DecisaoRepeticao::Recusar) {
            m_resumo.recusados << caminho;
            m_painel.definirProgressoValor(m_cfg.progresso == ProgressoExecucao::PorArquivo ? ++m_valor : m_valor);
            return true;
        }
        bool outroImportador = false;
        const bool ok = plano.decisao == DecisaoRepeticao::Retomar
            ? m_diario.continuar(plano.idDiario)
            : m_diario.abrir(m_cfg.arquivoLog, plano.hash, plano.tamanho, QFileInfo(caminho).absoluteFilePath(), tamanhoLog(),
                             plano.idVisto, &outroImportador);
        if (outroImportador) {
            // Another workstation took the same file meanwhile: it is
            // imported once, by that one.
            MsgAdvertencia(TextoImportadoPorOutraEstacao(QFileInfo(caminho).fileName()));
            m_resumo.recusados << caminho;
            m_painel.definirProgressoValor(m_cfg.progresso == ProgressoExecucao::PorArquivo ? ++m_valor : m_valor);
            return true;
        }
        if (!ok)
            return false;
        if (plano.decisao == DecisaoRepeticao::Retomar)
            m_resumo.retomados << caminho;
    }
    if (plano.vazio)
        m_resumo.vazios << caminho;
    if (plano.utf8)
        m_resumo.utf8 << caminho;
    m_resumo.arquivoParada = caminho;
    LeitorLinhas leitor;
    leitor.definirUtf8(plano.utf8);
    if (!leitor.abrir(caminho))
        return false;
    m_tamanhoLogConfirmado = tamanhoLog();
    ++m_resumo.arquivos;
    m_painel.definirInfo(TextoArquivo(indice, total, QFileInfo(nome).fileName()));
    if (m_acompanhamento)
        m_acompanhamento->arquivoIniciado(indice, total, caminho);

    if (m_cfg.progresso == ProgressoExecucao::PorLinha) {
        // The bar's maximum covers the lines of every file opened so far.
        leitor.fechar();
        const qint64 linhas = ContarLinhas(caminho);
        if (linhas < 0)
            return false;
        m_maximo += linhas;
        m_painel.definirProgressoMaximo(m_maximo);
        if (!leitor.abrir(caminho))
            return false;
    }
    if (m_aoIniciarArquivo && !m_aoIniciarArquivo(nome))
        return false;

    const bool porLinha = m_cfg.progresso == ProgressoExecucao::PorLinha;
    m_gravarNaHora = false;
    // A job that looks up a group's worth of lines at once is shown them
    // before they run: the lines are read that far ahead (as many as a
    // group holds, and no more text than a group may hold). Blank lines a
    // job never sees take no place in the group, so they do not count:
    // otherwise the group would end a few lines into the next batch, and
    // those lines' look-ups would be read again for a group of their own.
    const bool lerAdiante = m_agrupar && m_cfg.aoLerAdiante && Global().Conexao.dialeto().servidorRemoto();
    const qsizetype adiante = lerAdiante ? qMax(1, Global().Conexao.linhasPorTransacao()) : 1;
    QList<LinhaEntrada> lidas;
    QList<bool> jaImportadas;
    qint64 numero = 0;
    bool fimArquivo = false;
    QString bruta;
    while (!fimArquivo) {
        lidas.clear();
        jaImportadas.clear();
        qsizetype texto = 0;
        qsizetype rodam = 0; // lines read that the job will run
        // A file of blank lines is still read in batches of bounded size.
        while (rodam < adiante && lidas.size() < 4 * adiante && texto < TamanhoMaximoGrupo) {
            if (!leitor.proxima(bruta)) {
                fimArquivo = true;
                break;
            }
            LinhaEntrada linha;
            linha.arquivo = nome;
            linha.indiceArquivo = indice;
            linha.numero = ++numero;
            // Lines up to linhaInicial are already in the database from
            // the interrupted import.
            jaImportadas << (linha.numero <= plano.linhaInicial);
            if (!jaImportadas.last()) {
                if (leitor.linhaLonga()) {
                    linha.recusa = TextoLinhaLonga();
                } else {
                    linha.texto = limpar(bruta, m_cfg.limpeza);
                    linha.campos = linha.texto.split(m_cfg.separador);
                    linha.recusa = recusaCaracteres(linha.texto, m_cfg.separador);
                }
                texto += linha.texto.size();
                if (!linha.recusa.isEmpty() || m_cfg.linhasVaziasAoTrabalho || !linha.texto.isEmpty())
                    ++rodam;
            }
            lidas << std::move(linha);
        }
        qint64 confirmacoesLidas = m_confirmacoes;
        const auto lerAdianteDe = [&](qsizetype de) {
            ConexaoBanco& conexao = Global().Conexao;
            // A transaction that cannot begin here is the first line's
            // failure, met when it tries.
            if (m_cfg.lerAdianteNaTransacao && jaImportadas.mid(de).contains(false) && !conexao.emTransacao()
                && conexao.iniciarTransacao())
                m_relogioGrupo.start();
            m_cfg.aoLerAdiante(lidas.mid(de));
            confirmacoesLidas = m_confirmacoes;
        };
        if (lerAdiante && !lidas.isEmpty())
            lerAdianteDe(0);
        for (qsizetype i = 0; i < lidas.size(); ++i) {
            // A group that ended before these lines (its time was up) took
            // what was read under its locks with it: the next group reads
            // the rest again under its own.
            if (lerAdiante && m_cfg.lerAdianteNaTransacao && i > 0 && m_confirmacoes != confirmacoesLidas
                && !Global().Conexao.emTransacao())
                lerAdianteDe(i);
            LinhaEntrada& linha = lidas[i];
            ++m_resumo.linhas;
            m_resumo.linhaParada = linha.numero;
            if (m_acompanhamento)
                m_acompanhamento->linhaLida(linha.numero);
            if (jaImportadas[i]) {
                if (porLinha)
                    m_painel.definirProgressoValor(++m_valor);
                continue;
            }
            if (!linha.recusa.isEmpty()) {
                mostrarLinha(linha.numero);
                if (!m_cfg.aoLinhaRecusada) {
                    // The lines before it are kept.
                    if (!fecharGrupo(aoLerLinha))
                        return false;
                    Err().definir(CodigoErro::FalhaArquivo, QStringLiteral("Arquivo de importação"),
                                  QStringLiteral("A linha %1 do arquivo %2 não pode ser importada: %3")
                                      .arg(linha.numero)
                                      .arg(caminho, linha.recusa));
                    return false;
                }
                NotificarExecucao(PontoExecucao::AntesDaLinha, linha.numero);
                if (!linhaComReconexao(linha, aoLerLinha))
                    return false;
            } else if (m_cfg.linhasVaziasAoTrabalho) {
                NotificarExecucao(PontoExecucao::AntesDaLinha, linha.numero);
                if (!linhaComReconexao(linha, aoLerLinha))
                    return false;
                ProcessarEventos();
            } else if (!linha.texto.isEmpty()) {
                mostrarLinha(linha.numero);
                NotificarExecucao(PontoExecucao::AntesDaLinha, linha.numero);
                if (!linhaComReconexao(linha, aoLerLinha))
                    return false;
            }
            if (porLinha)
                m_painel.definirProgressoValor(++m_valor);
        }
    }
    if (!fecharGrupo(aoLerLinha))
        return false;
    if (leitor.falhou())
        return false;
    m_resumo.linhaParada = numero + 1;
    if (m_aoConcluirArquivo && !m_aoConcluirArquivo(nome))
        return false;
    // What the file's end did (the deactivation) is committed by now.
    ConfirmarDesfechos();
    if (!m_diario.concluir())
        return false;
    m_resumo.arquivoParada.clear();
    m_resumo.linhaParada = 0;
    if (!porLinha)
        m_painel.definirProgressoValor(++m_valor);
    ProcessarEventos();
    leitor.fechar();
    if (m_acompanhamento)
        m_acompanhamento->arquivoConcluido(indice, numero);
    return true;
}

void ExecucaoImportacao::falhar()
{
    if (m_encerrada)
        return;
    // A line that stopped half-way must not stay open on the connection:
    // the operator's answer may take a while, and whatever runs next on the
    // connection would otherwise join the unfinished line.
    desfazerTudo();
    limparGrupo();
    ReterOcorrencias(false);
    // The label keeps the file it was on and the bar its value, so the
    // operator sees where the run stopped.
    if (!m_falhaJaTratada)
        TrataErro(true, false, false);
    {
        const ErroPendente pendente = Err();
        if (m_diario.id() != 0 && !Global().Conexao.falhaGrave())
            m_diario.interromper();
        encerrarTrabalho(true);
        Err() = pendente;
    }
    encerrar(true);
}

void ExecucaoImportacao::encerrar(bool interrompida)
{
    m_encerrada = true;
    ReterOcorrencias(false);
    limparGrupo();
    if (!interrompida) {
        if (m_cfg.painelInconsistencia && m_painel.linhasGrade() > 0) {
            m_painel.mostrarPainelInconsistencia();
            Operador().bip();
        } else {
            m_painel.definirInfo(TextoProcessoConcluido());
        }
        // The line counter goes whichever way the run ends well: a grid
        // shown over the window does not make it current again.
        m_painel.definirLinha(QString());
        m_painel.definirProgressoValor(0);
    }
    MouseNormal();
    m_resumo.ocorrencias = OcorrenciasGravadas() - m_ocorrenciasInicio;
    m_resumo.interrompida = interrompida;
    // Lines run without a database (the frame's own tests) have no commit.
    if (!Global().Conexao.estaAberta())
        ConfirmarDesfechos();
    m_resumo.desfechos = DesfechosConfirmados();
    if (m_acompanhamento)
        m_acompanhamento->execucaoEncerrada(m_resumo);
}
