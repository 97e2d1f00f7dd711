#include "jobs/execucao.h"

#include "db/conexao.h"
#include "db/dialeto.h"
#include "db/erro.h"
#include "db/estado.h"
#include "db/sql.h"
#include "jobs/execucaointerna.h"
#include "jobs/logocorrencia.h"

namespace {

// What is held, by table: tables in the order their first item came, and
// within a table the items in the order they came.
template <typename Retido, typename Item>
QList<std::pair<QString, QList<Item>>> agruparPorTabela(const QList<Retido>& retidos, Item Retido::*item)
{
    QList<std::pair<QString, QList<Item>>> porTabela;
    QHash<QString, qsizetype> indice;
    for (const Retido& r : retidos) {
        auto it = indice.constFind(r.tabela);
        if (it == indice.constEnd()) {
            it = indice.insert(r.tabela, porTabela.size());
            porTabela.append({r.tabela, {}});
        }
        porTabela[*it].second.append(r.*item);
    }
    return porTabela;
}

} // namespace

// ---------------------------------------------------------------------------
// Grouped lines: one transaction for several lines, with the journal's mark
// of the group's last line inside it, and their occurrences held until just
// before the commit. Whatever ends a group early, the database holds whole
// lines only, the mark says which, and the log has their occurrences once.

ExecucaoImportacao::ResultadoFila ExecucaoImportacao::rodarFila(QList<LinhaEntrada>& fila, const AoLerLinha& aoLerLinha)
{
    ConexaoBanco& conexao = Global().Conexao;
    while (!fila.isEmpty()) {
        if (!conexao.emTransacao()) {
            if (!conexao.iniciarTransacao())
                return ResultadoFila::LinhaFalhou;
            m_relogioGrupo.start();
        }
        const int nivel = conexao.nivelTransacao();
        m_retidasDaLinha = OcorrenciasRetidas();
        // The job may rewrite its fields; the group keeps the line as read,
        // to run it again.
        LinhaEntrada linha = fila.front();
        bool ok = chamarTrabalho(linha, aoLerLinha);
        if (ok && conexao.nivelTransacao() != nivel) {
            Err().definir(CodigoErro::ComandoRejeitado, QStringLiteral("Importação"),
                          QStringLiteral("A linha %1 deixou uma transação aberta.").arg(linha.numero));
            ok = false;
        }
        // Rows held by earlier lines refused when written early (to be
        // read, or before a row that depends on them): the line cannot
        // tell that from its own refusal, so the group is run again
        // whatever it made of it.
        if (!ok || m_insercaoRecusada || conexao.falhaGrave() || conexao.vitimaImpasse())
            return ResultadoFila::LinhaFalhou;
        m_tamanhoGrupo += fila.front().texto.size();
        m_grupo.append(fila.takeFirst());
        m_ocorrenciasDoGrupo.append(m_retidasDaLinha);
        // The group's lines are held in memory to be run again: long lines
        // end it sooner.
        if ((m_grupo.size() >= conexao.linhasPorTransacao() || m_tamanhoGrupo >= TamanhoMaximoGrupo
             || m_relogioGrupo.elapsed() >= TempoMaximoGrupoMs)
            && !confirmarGrupo())
            return ResultadoFila::GrupoFalhou;
    }
    return ResultadoFila::Ok;
}

bool ExecucaoImportacao::inserirNoGrupo(const QString& tabela, const RegistroSql& registro)
{
    // On SQLite a statement costs no round trip: one per row is cheaper
    // than building the group's.
    if (!adiarAlteracoes())
        return Inserir(tabela, registro);
    // The values are checked against their columns now, so that a value no
    // column can hold is still the line's own refusal.
    RegistroSql ajustado = registro;
    if (!AjustarParaInserir(tabela, ajustado))
        return false;
    // Held changes go in after held rows: a row some change held before it
    // names would take that change, which found no row when it was made.
    if (retidoAlterado(tabela, ajustado) && !gravarRetidos())
        return false;
    m_insercoes.append({tabela, std::move(ajustado)});
    return true;
}

bool ExecucaoImportacao::adiarAlteracoes() const
{
    return m_agrupar && !m_gravarNaHora && Global().Conexao.dialeto().servidorRemoto();
}

namespace {

ComandoSql CondicaoChave(const RegistroSql& chave)
{
    QStringList partes;
    for (const QString& c : chave.campos())
        partes << c + QStringLiteral(" = ?");
    return ComandoSql(partes.join(QStringLiteral(" AND ")), chave.valores());
}

QString TextoChave(const QString& tabela, const RegistroSql& chave)
{
    return tabela + u'\n' + chave.campos().join(u',') + u'\n' + chave.valoresLiterais().join(u'\n');
}

qsizetype IndiceColuna(const RegistroSql& r, const QString& coluna)
{
    return r.campos().indexOf(coluna);
}

} // namespace

bool ExecucaoImportacao::retidoAlterado(const QString& tabela, const RegistroSql& registro) const
{
    for (const AlteracaoAdiada& a : m_alteracoes) {
        if (a.tabela != tabela)
            continue;
        RegistroSql chave;
        bool temTodas = true;
        for (const QString& c : a.linha.chave.campos()) {
            const qsizetype i = IndiceColuna(registro, c);
            if (i < 0) {
                temTodas = false;
                break;
            }
            chave.valorColuna(c, registro.valores()[i]);
        }
        // A row without the key's columns cannot be told apart: taken as
        // the same.
        if (!temTodas || TextoChave(tabela, chave) == TextoChave(tabela, a.linha.chave))
            return true;
    }
    return false;
}

bool ExecucaoImportacao::retem(const QString& tabela, const RegistroSql& chave) const
{
    const auto mesmos = [&chave](const RegistroSql& r, bool faltaConta) {
        for (qsizetype i = 0; i < chave.tamanho(); ++i) {
            const qsizetype j = IndiceColuna(r, chave.campos()[i]);
            if (j < 0) {
                if (faltaConta)
                    continue;
                return false;
            }
            if (r.valores()[j].textoLiteral() != chave.valores()[i].textoLiteral())
                return false;
        }
        return true;
    };
    for (const InsercaoAdiada& i : m_insercoes)
        if (i.tabela.compare(tabela, Qt::CaseInsensitive) == 0 && mesmos(i.registro, true))
            return true;
    for (const AlteracaoAdiada& a : m_alteracoes)
        if (a.tabela.compare(tabela, Qt::CaseInsensitive) == 0 && mesmos(a.linha.chave, true))
            return true;
    return false;
}

bool ExecucaoImportacao::alterarNoGrupo(const QString& tabela, const RegistroSql& registro, const RegistroSql& chave)
{
    if (!adiarAlteracoes())
        return Alterar(tabela, registro, CondicaoChave(chave));
    RegistroSql ajustado = registro;
    if (!Global().Conexao.ajustarAoTipo(tabela, ajustado)) {
        // The statement of its own meets the refusal as the line alone
        // would, after what the group holds for the row.
        return gravarRetidos() && Alterar(tabela, registro, CondicaoChave(chave));
    }
    const QString texto = TextoChave(tabela, chave);
    const auto it = m_alteracaoDaLinha.constFind(texto);
    if (it == m_alteracaoDaLinha.cend()) {
        m_alteracaoDaLinha.insert(texto, m_alteracoes.size());
        m_alteracoes.append({tabela, {chave, std::move(ajustado), {}}});
        return true;
    }
    // Later values win; a column they set takes no text at its end any more.
    AlteracaoLinha& retida = m_alteracoes[*it].linha;
    for (qsizetype i = 0; i < ajustado.tamanho(); ++i) {
        const QString& coluna = ajustado.campos()[i];
        const qsizetype j = IndiceColuna(retida.valores, coluna);
        if (j < 0)
            retida.valores.valorColuna(coluna, ajustado.valores()[i]);
        else
            retida.valores.trocarValor(j, ajustado.valores()[i]);
        retida.anexar.removeAll(coluna);
    }
    return true;
}

bool ExecucaoImportacao::anexarNoGrupo(const QString& tabela, const QString& coluna, const QString& texto,
                                       const RegistroSql& chave)
{
    if (!adiarAlteracoes()) {
        const Dialeto& d = Global().Conexao.dialeto();
        return AlterarExpressao(tabela, coluna,
                                ComandoSql(d.concatenar({d.isNull(coluna, QStringLiteral("''")), QStringLiteral("?")}),
                                           {ValorSql::texto(texto)}),
                                CondicaoChave(chave));
    }
    const QString textoChave = TextoChave(tabela, chave);
    const auto it = m_alteracaoDaLinha.constFind(textoChave);
    if (it == m_alteracaoDaLinha.cend()) {
        m_alteracaoDaLinha.insert(textoChave, m_alteracoes.size());
        m_alteracoes.append({tabela, {chave, RegistroSql().texto(coluna, texto), {coluna}}});
        return true;
    }
    AlteracaoLinha& retida = m_alteracoes[*it].linha;
    const qsizetype j = IndiceColuna(retida.valores, coluna);
    if (j < 0) {
        retida.valores.texto(coluna, texto);
        retida.anexar << coluna;
        return true;
    }
    // Whether the column is set or already takes text at its end, the text
    // joins what is held for it; a null set there counts as empty.
    const ValorSql& v = retida.valores.valores()[j];
    if (v.tipo() == ValorSql::Tipo::Texto) {
        retida.valores.trocarValor(j, ValorSql::texto(v.valor().toString() + texto));
        return true;
    }
    if (v.tipo() == ValorSql::Tipo::Nulo) {
        retida.valores.trocarValor(j, ValorSql::texto(texto));
        return true;
    }
    // A value written as SQL text cannot be joined here: what is held goes
    // in first.
    if (!gravarRetidos())
        return false;
    return anexarNoGrupo(tabela, coluna, texto, chave);
}

bool ExecucaoImportacao::gravarAlteracoes(const ComandoSql& marca)
{
    // Each row is named once, so the changes of a table go together
    // whatever the order they came in.
    const auto porTabela = agruparPorTabela(m_alteracoes, &AlteracaoAdiada::linha);
    for (qsizetype t = 0; t < porTabela.size(); ++t)
        if (!AlterarVarios(porTabela[t].first, porTabela[t].second, t == porTabela.size() - 1 ? marca : ComandoSql()))
            return false;
    m_alteracoes.clear();
    m_alteracaoDaLinha.clear();
    return true;
}

bool ExecucaoImportacao::gravarTudoRetido(const ComandoSql& marca)
{
    // Held changes go in after held rows (a row inserted and then changed
    // in the group ends changed); the mark goes with the last statement.
    if (!m_insercoes.isEmpty() && !gravarInsercoes(m_alteracoes.isEmpty() ? marca : ComandoSql()))
        return false;
    return m_alteracoes.isEmpty() || gravarAlteracoes(marca);
}

bool ExecucaoImportacao::gravarRetidos()
{
    if (gravarTudoRetido())
        return true;
    const ConexaoBanco& c = Global().Conexao;
    m_insercaoRecusada = !c.falhaGrave() && !c.vitimaImpasse();
    return false;
}

bool ExecucaoImportacao::gravarInsercoes(const ComandoSql& marca)
{
    // The rows of one table go together, tables in the order their first
    // rows were held (no table of these jobs refers to another's rows);
    // within a table the order the lines added them is kept (a table
    // numbering its rows numbers them as before). The journal's mark
    // rides in front of the last statement.
    const auto porTabela = agruparPorTabela(m_insercoes, &InsercaoAdiada::registro);
    for (qsizetype t = 0; t < porTabela.size(); ++t)
        if (!InserirVarios(porTabela[t].first, porTabela[t].second, t == porTabela.size() - 1 ? marca : ComandoSql()))
            return false;
    m_insercoes.clear();
    return true;
}

bool ExecucaoImportacao::confirmarGrupo()
{
    m_insercaoRecusada = false;
    if (!m_grupo.isEmpty() && m_cfg.aoConfirmarGrupo && !m_cfg.aoConfirmarGrupo())
        return false;
    m_linhaSemLog = -1;
    // The occurrences go to the log before the commit: a line is never in
    // the database without them.
    const qsizetype retidas = OcorrenciasRetidas();
    if (!GravarOcorrencias(TirarOcorrenciasRetidas())) {
        // The log took none of them: the first line that had one is the
        // line that could not be logged.
        for (qsizetype i = 0; i < m_grupo.size() && m_linhaSemLog < 0; ++i)
            if (m_ocorrenciasDoGrupo.value(i + 1, retidas) > m_ocorrenciasDoGrupo[i])
                m_linhaSemLog = i;
        return false;
    }
    if (m_grupo.isEmpty())
        return true;
    NotificarExecucao(PontoExecucao::LogGravado, m_grupo.last().numero);
    ConexaoBanco& conexao = Global().Conexao;
    // A transaction the server ended by itself would leave the lines after
    // that point in autocommit, and the mark with them: the group is undone
    // instead, and the run stops at its first line.
    if (const QString sql = conexao.dialeto().transacoesAbertas(); !sql.isEmpty()) {
        QVariant abertas;
        if (!conexao.consultarValor(sql, abertas))
            return false;
        if (abertas.toInt() < 1) {
            Err().definir(CodigoErro::ComandoRejeitado, QStringLiteral("Importação"),
                          QStringLiteral("O banco de dados desfez a transação das linhas %1 a %2.")
                              .arg(m_grupo.first().numero)
                              .arg(m_grupo.last().numero));
            return false;
        }
    }
    const qint64 tamanho = tamanhoLog();
    const qint64 ultima = m_grupo.last().numero;
    if (conexao.vitimaImpasse())
        return false;
    // The rows held for the group, with the journal's mark in the same
    // statement where the product takes two in one text (a round trip
    // fewer per group on a server).
    if (!m_insercoes.isEmpty() || !m_alteracoes.isEmpty()) {
        const bool juntos = conexao.dialeto().comandosJuntos();
        if (!gravarTudoRetido(juntos ? m_diario.comandoMarca(ultima, tamanho) : ComandoSql())) {
            m_insercaoRecusada = !conexao.falhaGrave() && !conexao.vitimaImpasse();
            // Nothing of the group is in the database: what it logged is
            // taken back, so a group run again (or a run that stops here)
            // leaves its occurrences in the log once, or not at all.
            if (!cortarLog(m_tamanhoLogConfirmado))
                m_insercaoRecusada = false;
            return false;
        }
        if (!juntos && !m_diario.marcar(ultima, tamanho))
            return false;
    } else if (!m_diario.marcar(ultima, tamanho)) {
        return false;
    }
    if (conexao.falhaGrave() || !conexao.confirmarTransacao())
        return false;
    ConfirmarDesfechos();
    m_tamanhoLogConfirmado = tamanho;
    ++m_confirmacoes;
    limparGrupo();
    if (m_gravarNaHora && ultima >= m_gravarNaHoraAte)
        m_gravarNaHora = false;
    NotificarExecucao(PontoExecucao::Confirmada, ultima);
    return true;
}

void ExecucaoImportacao::limparGrupo()
{
    m_insercoes.clear();
    m_alteracoes.clear();
    m_alteracaoDaLinha.clear();
    m_tamanhoGrupo = 0;
    m_grupo.clear();
    m_ocorrenciasDoGrupo.clear();
}

void ExecucaoImportacao::abandonarGrupo()
{
    TirarOcorrenciasRetidas();
    desfazerTudo();
    limparGrupo();
}

bool ExecucaoImportacao::consultaFalhouNoGrupo(QList<LinhaEntrada>& fila, const AoLerLinha& aoLerLinha)
{
    // The lines before the one whose look-up failed go in without it, so
    // that the group holds nothing while the operator decides; "Repetir"
    // then runs that line again, at the head of a new group.
    ConexaoBanco& conexao = Global().Conexao;
    const ErroPendente erro = Err();
    const QList<OcorrenciaRetida> ocorrencias = TirarOcorrenciasRetidas(m_retidasDaLinha);
    QList<LinhaEntrada> antes = m_grupo;
    abandonarGrupo();
    if (!antes.isEmpty()) {
        conexao.limparFalhaGrave();
        if (rodarFila(antes, aoLerLinha) != ResultadoFila::Ok || !confirmarGrupo())
            return pararGrupo(antes + fila);
    }
    pararEm(fila.first().numero);
    Err() = erro;
    if (repetirLinha())
        return true;
    // Its own occurrences stay, as for any line that stops the run.
    if (!GravarOcorrencias(ocorrencias))
        return false;
    Err() = erro;
    return false;
}

void ExecucaoImportacao::pararEm(qint64 linha)
{
    // Lines from here on are not in the database: the label shows where a
    // new run has to start.
    m_resumo.linhaParada = linha;
    m_painel.definirLinha(TextoLinha(linha));
}

bool ExecucaoImportacao::fecharGrupo(const AoLerLinha& aoLerLinha)
{
    int tentativas = 0;
    for (;;) {
        if (!m_agrupar || confirmarGrupo())
            return true;
        // The commit at the end of a file is where the rows held for the
        // group are written: a connection lost there, a deadlock's victim
        // or a row the server refused is met as on any other line, with
        // the group's lines run again (after a reconnection, after a
        // pause, or writing each row at once), then committed.
        ConexaoBanco& conexao = Global().Conexao;
        if (m_grupo.isEmpty() || !(m_insercaoRecusada || conexao.falhaGrave() || conexao.vitimaImpasse()))
            return grupoNaoConfirmado(aoLerLinha);
        const QList<LinhaEntrada> fila = m_grupo;
        if (m_insercaoRecusada) {
            m_insercaoRecusada = false;
            m_gravarNaHora = true;
            m_gravarNaHoraAte = fila.last().numero;
            abandonarGrupo();
        } else if (conexao.vitimaImpasse()) {
            TirarOcorrenciasRetidas();
            limparGrupo();
            if (!novaTentativa(tentativas)) {
                pararEm(fila.first().numero);
                return false;
            }
            if (!cortarLog(m_tamanhoLogConfirmado))
                return false;
        } else {
            abandonarGrupo();
            pararEm(fila.first().numero);
            if (!reconectar() || !cortarLog(m_tamanhoLogConfirmado))
                return false;
        }
        if (!filaAgrupada(fila, aoLerLinha))
            return false;
    }
}

bool ExecucaoImportacao::grupoNaoConfirmado(const AoLerLinha& aoLerLinha, const QList<LinhaEntrada>& aindaNaoRodadas)
{
    // A log that took none of the group's occurrences fails the line that
    // had the first one; anything else undoes the group.
    if (m_linhaSemLog >= 0 && !Global().Conexao.falhaGrave())
        return falhaNoGrupo(m_linhaSemLog, {}, aoLerLinha);
    return pararGrupo(aindaNaoRodadas);
}

bool ExecucaoImportacao::pararGrupo(const QList<LinhaEntrada>& aindaNaoRodadas)
{
    // The run stops with the open group undone: the first line that is not
    // in the database is where it has to start again.
    ConexaoBanco& conexao = Global().Conexao;
    const ErroPendente pendente = conexao.falhaGrave() ? conexao.ultimaFalhaGrave() : Err();
    if (conexao.falhaGrave())
        m_resumo.falhaBanco = true;
    if (!m_grupo.isEmpty())
        pararEm(m_grupo.first().numero);
    else if (!aindaNaoRodadas.isEmpty())
        pararEm(aindaNaoRodadas.first().numero);
    abandonarGrupo();
    Err() = pendente;
    return false;
}

bool ExecucaoImportacao::falhaNoGrupo(qsizetype indice, const QList<OcorrenciaRetida>& ocorrencias,
                                      const AoLerLinha& aoLerLinha)
{
    // The line ends the run as it would have alone: its own occurrences
    // stay, and the lines before it are in the database. They shared its
    // transaction, so they are undone with it and run again without it.
    ConexaoBanco& conexao = Global().Conexao;
    const ErroPendente erro = Err();
    const LinhaEntrada falhou = m_grupo[indice];
    QList<LinhaEntrada> antes = m_grupo.mid(0, indice);
    abandonarGrupo();
    if (!antes.isEmpty()) {
        conexao.limparFalhaGrave();
        // Failing again where it had worked: the run stops at the first
        // of them not yet committed, with that failure.
        if (rodarFila(antes, aoLerLinha) != ResultadoFila::Ok || !confirmarGrupo())
            return pararGrupo(antes);
    }
    pararEm(falhou.numero);
    if (!GravarOcorrencias(ocorrencias))
        return false;
    Err() = erro;
    return false;
}

bool ExecucaoImportacao::linhaAgrupada(const LinhaEntrada& linha, const AoLerLinha& aoLerLinha)
{
    return filaAgrupada({linha}, aoLerLinha);
}

bool ExecucaoImportacao::filaAgrupada(QList<LinhaEntrada> fila, const AoLerLinha& aoLerLinha)
{
    ConexaoBanco& conexao = Global().Conexao;
    int tentativas = 0;
    for (;;) {
        conexao.limparFalhaGrave();
        FalhaConsultaDaLinha().limpar();
        const ResultadoFila r = rodarFila(fila, aoLerLinha);
        if (r == ResultadoFila::Ok)
            return true;
        if (conexao.vitimaImpasse()) {
            // A deadlock's victim: the whole group is undone and its lines
            // run again. What the group had written to the log, if its
            // commit was what failed, is taken back first.
            fila = m_grupo + fila;
            TirarOcorrenciasRetidas();
            limparGrupo();
            if (!novaTentativa(tentativas)) {
                pararEm(fila.first().numero);
                return false;
            }
            if (!cortarLog(m_tamanhoLogConfirmado))
                return false;
            continue;
        }
        if (m_insercaoRecusada) {
            // The server refused one of the rows held for the commit (or
            // written early for a line that reads them): the group is
            // undone and its lines run again writing each row at once, so
            // that the line whose row it was meets the refusal itself.
            // What the group had logged was taken back when its statement
            // was refused (a line's early write comes before any of it).
            m_insercaoRecusada = false;
            m_gravarNaHora = true;
            m_gravarNaHoraAte = r == ResultadoFila::LinhaFalhou ? fila.first().numero
                : m_grupo.isEmpty()                             ? 0
                                                                : m_grupo.last().numero;
            fila = m_grupo + fila;
            abandonarGrupo();
            continue;
        }
        if (r == ResultadoFila::LinhaFalhou && consultaFalhouNaLinha()) {
            if (!consultaFalhouNoGrupo(fila, aoLerLinha))
                return false;
            continue;
        }
        if (conexao.falhaGrave()) {
            // The database lost the whole open group: after a reconnection
            // its lines are run again, then the rest.
            fila = m_grupo + fila;
            abandonarGrupo();
            pararEm(fila.first().numero);
            if (!reconectar() || !cortarLog(m_tamanhoLogConfirmado))
                return false;
            continue;
        }
        if (r == ResultadoFila::GrupoFalhou)
            return grupoNaoConfirmado(aoLerLinha, fila);
        // The line at the head of the queue failed on its own.
        const QList<OcorrenciaRetida> ocorrencias = TirarOcorrenciasRetidas(m_retidasDaLinha);
        m_grupo.append(fila.front());
        m_ocorrenciasDoGrupo.append(m_retidasDaLinha);
        return falhaNoGrupo(m_grupo.size() - 1, ocorrencias, aoLerLinha);
    }
}
