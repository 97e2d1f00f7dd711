#pragma once
// What each line of an import did, as the job decided it: the job reports
// each outcome with a small call where it is decided, and the run frame
// counts them. Counts follow the database: what a line reports while its
// transaction (or its group's) is open stays pending until the commit, and
// is dropped when the transaction is undone, so a line run again after a
// deadlock or a reconnection is counted once. A simulation counts at the
// point where an import would commit.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

enum class Desfecho {
    ClienteCriado,        // loyalty loads: a new customer
    ClienteAtualizado,    // loyalty loads: a customer found and updated
    ConveniadoCriado,     // member import: customer, link and card created
    ConveniadoCorrigido,  // member import: link corrected ("Corrigir vinculo")
    ConveniadoSemAlteracao, // member import: member found, nothing to correct
    ConveniadoEmConflito, // member import: registration held by another person (grid)
    ConveniadoDesativado, // member import: dismissed at the end of the file
    PontosLancados,       // points and loose points: a line that credited points
    MensagemGravada,      // member messages
    LinhaIgnorada,        // a line the job passes over without an occurrence
    Ocorrencia            // a line that went to the occurrence log (counted by text too)
};

// Every outcome, in the order the summaries list them.
QList<Desfecho> TodosDesfechos();
// "Conveniados criados", for the summaries.
QString RotuloDesfecho(Desfecho desfecho);
// "conveniados_criados", the JSON summary's key.
QString ChaveDesfecho(Desfecho desfecho);

// A member the deactivation dismisses (or, in a simulation, would).
struct ConveniadoDesativado {
    qint64 codigo = 0;
    qint64 convenio = 0;
    QString matricula;
    QString nome;
};

// Occurrence texts the summary keeps apart: many jobs put the line's own
// data in the text (a registration, a CPF, a name), and a file of hundreds
// of thousands of lines would have as many texts, all held until the end
// and all listed. The texts met first are kept; a text met after them is
// counted with the others (outrasOcorrencias). The log has every one.
inline constexpr qsizetype MaximoTextosOcorrencia = 100;

struct ContagemDesfechos {
    QMap<Desfecho, qint64> desfechos;
    QMap<QString, qint64> ocorrencias; // by the occurrence's text
    qint64 outrasOcorrencias = 0;      // occurrences whose text is not kept
    QList<ConveniadoDesativado> desativados;

    qint64 quantidade(Desfecho d) const { return desfechos.value(d); }
    void somar(const ContagemDesfechos& outra);
    // Counts `quantos` occurrences of `texto` apart, or with the others
    // once MaximoTextosOcorrencia texts are kept.
    void contarOcorrencia(const QString& texto, qint64 quantos = 1);
    bool vazia() const { return desfechos.isEmpty() && ocorrencias.isEmpty() && outrasOcorrencias == 0 && desativados.isEmpty(); }
    // The occurrence texts with their counts, largest first (ties in text
    // order).
    QList<std::pair<QString, qint64>> ocorrenciasOrdenadas() const;
    // The summary's lines: "Conveniados criados: 3", then "  Cliente não
    // encontrado: 1.204" for each occurrence text kept, largest first, and
    // "  Outras ocorrências (veja o log): 17" for the rest.
    QStringList linhasResumo(bool simulacao) const;
};

// What a simulation's summary says first, in the window and in the runner
// (lines separated by \n).
QString TextoSimulacao();

// --- The jobs' side: one call where the outcome is decided.
void RegistrarDesfecho(Desfecho desfecho, qint64 quantidade = 1);
// The log writers call it with the occurrence's own text.
void RegistrarOcorrencia(const QString& texto);
void RegistrarDesativados(const QList<ConveniadoDesativado>& conveniados);

// --- The run frame's side.
// Starts counting for a run (drops whatever was counted before).
void IniciarContagemDesfechos();
// What was reported since the last commit becomes part of the counts.
void ConfirmarDesfechos();
// What was reported since the last commit is dropped (the database undid it).
void DescartarDesfechos();
// The counts so far (confirmed only).
const ContagemDesfechos& DesfechosConfirmados();
