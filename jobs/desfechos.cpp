#include "jobs/desfechos.h"

#include <QLocale>
#include <algorithm>

namespace {

ContagemDesfechos g_confirmados;
ContagemDesfechos g_pendentes;
// Reset whenever g_pendentes is emptied, by confirmation, discard or a new run, so it only ever
// counts texts of the current pending batch.
qsizetype g_textosNovosPendentes = 0; // pending texts the confirmed counts do not have

// An agreement's dismissal lists tens of thousands of members; added to an
// empty list it is shared, not copied member by member.
void acrescentarDesativados(QList<ConveniadoDesativado>& lista, const QList<ConveniadoDesativado>& mais)
{
    if (lista.isEmpty())
        lista = mais;
    else
        lista += mais;
}

} // namespace

// The order of this list is the order of the summary lines.
QList<Desfecho> TodosDesfechos()
{
    return {Desfecho::ClienteCriado,       Desfecho::ClienteAtualizado,      Desfecho::ConveniadoCriado,
            Desfecho::ConveniadoCorrigido, Desfecho::ConveniadoSemAlteracao, Desfecho::ConveniadoEmConflito,
            Desfecho::ConveniadoDesativado, Desfecho::PontosLancados,        Desfecho::MensagemGravada,
            Desfecho::LinhaIgnorada,       Desfecho::Ocorrencia};
}

QString RotuloDesfecho(Desfecho d)
{
    switch (d) {
    case Desfecho::ClienteCriado: return QStringLiteral("Clientes criados");
    case Desfecho::ClienteAtualizado: return QStringLiteral("Clientes atualizados");
    case Desfecho::ConveniadoCriado: return QStringLiteral("Conveniados criados");
    case Desfecho::ConveniadoCorrigido: return QStringLiteral("Conveniados corrigidos");
    case Desfecho::ConveniadoSemAlteracao: return QStringLiteral("Conveniados já cadastrados, sem correção");
    case Desfecho::ConveniadoEmConflito: return QStringLiteral("Matrículas em conflito");
    case Desfecho::ConveniadoDesativado: return QStringLiteral("Conveniados desativados");
    case Desfecho::PontosLancados: return QStringLiteral("Linhas com pontos lançados");
    case Desfecho::MensagemGravada: return QStringLiteral("Mensagens gravadas");
    case Desfecho::LinhaIgnorada: return QStringLiteral("Linhas ignoradas");
    case Desfecho::Ocorrencia: return QStringLiteral("Ocorrências");
    }
    // Reached only for a value outside the enumeration; the label is then empty.
    return {};
}

QString ChaveDesfecho(Desfecho d)
{
    switch (d) {
    case Desfecho::ClienteCriado: return QStringLiteral("clientes_criados");
    case Desfecho::ClienteAtualizado: return QStringLiteral("clientes_atualizados");
    case Desfecho::ConveniadoCriado: return QStringLiteral("conveniados_criados");
    case Desfecho::ConveniadoCorrigido: return QStringLiteral("conveniados_corrigidos");
    case Desfecho::ConveniadoSemAlteracao: return QStringLiteral("conveniados_sem_alteracao");
    case Desfecho::ConveniadoEmConflito: return QStringLiteral("matriculas_em_conflito");
    case Desfecho::ConveniadoDesativado: return QStringLiteral("conveniados_desativados");
    case Desfecho::PontosLancados: return QStringLiteral("pontos_lancados");
    case Desfecho::MensagemGravada: return QStringLiteral("mensagens_gravadas");
    case Desfecho::LinhaIgnorada: return QStringLiteral("linhas_ignoradas");
    case Desfecho::Ocorrencia: return QStringLiteral("ocorrencias");
    }
    // As in RotuloDesfecho, an unlisted value gives an empty key.
    return {};
}

void ContagemDesfechos::somar(const ContagemDesfechos& outra)
{
    for (auto i = outra.desfechos.cbegin(); i != outra.desfechos.cend(); ++i)
        desfechos[i.key()] += i.value();
    // Through contarOcorrencia, so the merged map stays within the cap and the other count's
    // overflow lands in outrasOcorrencias.
    for (auto i = outra.ocorrencias.cbegin(); i != outra.ocorrencias.cend(); ++i)
        contarOcorrencia(i.key(), i.value());
    outrasOcorrencias += outra.outrasOcorrencias;
    acrescentarDesativados(desativados, outra.desativados);
}

void ContagemDesfechos::contarOcorrencia(const QString& texto, qint64 quantos)
{
    // A text already kept always gets its count, even past the cap; only a new text is refused
    // once the map holds MaximoTextosOcorrencia texts.
    if (auto i = ocorrencias.find(texto); i != ocorrencias.end())
        *i += quantos;
    else if (ocorrencias.size() < MaximoTextosOcorrencia)
        ocorrencias.insert(texto, quantos);
    else
        outrasOcorrencias += quantos;
}

QList<std::pair<QString, qint64>> ContagemDesfechos::ocorrenciasOrdenadas() const
{
    QList<std::pair<QString, qint64>> r;
    for (auto i = ocorrencias.cbegin(); i != ocorrencias.cend(); ++i)
        r.append({i.key(), i.value()});
    // Highest count first; texts with equal counts keep the order the map iterates them in.
    std::stable_sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return r;
}

QStringList ContagemDesfechos::linhasResumo(bool simulacao) const
{
    // Thousands grouped as the operators write them ("1.204").
    const QLocale local(QLocale::Portuguese, QLocale::Brazil);
    QStringList r;
    for (const Desfecho d : TodosDesfechos()) {
        const qint64 n = quantidade(d);
        // Outcomes that never happened are left out of the summary.
        if (n == 0)
            continue;
        QString rotulo = RotuloDesfecho(d);
        if (simulacao && d == Desfecho::ConveniadoDesativado)
            rotulo = QStringLiteral("Conveniados que seriam desativados");
        r << rotulo + QStringLiteral(": ") + local.toString(n);
        if (d != Desfecho::Ocorrencia)
            continue;
        // The texts follow the Ocorrências total, indented, with those folded away by the cap on
        // one last line.
        for (const auto& [texto, quantos] : ocorrenciasOrdenadas()) {
            // "Convenio não encontrado: 2", not "encontrado.: 2"; the
            // log and the JSON keep the text whole.
            QString rotuloTexto = texto;
            // "Aguarde..." keeps its ellipsis; only a single final period goes.
            if (rotuloTexto.endsWith(u'.') && !rotuloTexto.endsWith(QStringLiteral("..")))
                rotuloTexto.chop(1);
            r << QStringLiteral("  ") + rotuloTexto + QStringLiteral(": ") + local.toString(quantos);
        }
        if (outrasOcorrencias > 0)
            r << QStringLiteral("  Outras ocorrências (veja o log): ") + local.toString(outrasOcorrencias);
    }
    return r;
}

QString TextoSimulacao()
{
    return QStringLiteral(
        "Simulação: nada foi gravado no banco de dados (cada transação foi desfeita) e o diário de importações não a registra.\n"
        "Os números abaixo são o que a importação deste arquivo faria agora.\n"
        "Uma linha que depende do que uma linha anterior do mesmo arquivo gravaria (o mesmo cliente novo duas vezes)\n"
        "pode ser contada de outra forma: na simulação a linha anterior não ficou gravada.");
}

void RegistrarDesfecho(Desfecho desfecho, qint64 quantidade)
{
    g_pendentes.desfechos[desfecho] += quantidade;
}

void RegistrarOcorrencia(const QString& texto)
{
    // The total counts every occurrence, including those whose text falls into outrasOcorrencias
    // below.
    g_pendentes.desfechos[Desfecho::Ocorrencia] += 1;
    const QString t = texto.trimmed();
    // Bounded already while pending, by the texts the run would then keep.
    const bool conhecido = g_pendentes.ocorrencias.contains(t) || g_confirmados.ocorrencias.contains(t);
    // Example with a cap of 50: 48 confirmed texts and 2 new pending ones make 50, so a third new
    // text is counted only in outrasOcorrencias, while a text either count already has still gets
    // its own line.
    if (!conhecido && g_confirmados.ocorrencias.size() + g_textosNovosPendentes >= MaximoTextosOcorrencia) {
        g_pendentes.outrasOcorrencias += 1;
        return;
    }
    if (!conhecido)
        ++g_textosNovosPendentes;
    g_pendentes.ocorrencias[t] += 1;
}

void RegistrarDesativados(const QList<ConveniadoDesativado>& conveniados)
{
    // Returns before the map's operator[] would add a zero entry for the outcome.
    if (conveniados.isEmpty())
        return;
    g_pendentes.desfechos[Desfecho::ConveniadoDesativado] += conveniados.size();
    acrescentarDesativados(g_pendentes.desativados, conveniados);
}

void IniciarContagemDesfechos()
{
    g_textosNovosPendentes = 0;
    g_confirmados = {};
    g_pendentes = {};
}

void ConfirmarDesfechos()
{
    if (g_pendentes.vazia())
        return;
    // The pending texts now sit in g_confirmados, so the new-text count starts again from zero.
    g_confirmados.somar(g_pendentes);
    g_pendentes = {};
    g_textosNovosPendentes = 0;
}

void DescartarDesfechos()
{
    g_textosNovosPendentes = 0;
    // The undone work's outcomes are dropped without touching the confirmed count.
    g_pendentes = {};
}

const ContagemDesfechos& DesfechosConfirmados()
{
    return g_confirmados;
}
