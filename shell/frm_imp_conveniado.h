#pragma once
// FRM_IMP_CONVENIADO: the main window. Its load opens the connection, reads
// the database version and runs the login; the operator then ticks the kind
// of import, picks the folder and the files and presses "Importar", which
// hands the run to exactly one job. The window owns the run state the jobs
// write and shows their labels, progress and inconsistency grid.

#include "jobs/execucao.h"
#include "jobs/importacao.h"

#include <QHash>
#include <QMainWindow>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTimer;

class FRM_IMP_CONVENIADO : public QMainWindow, public PainelImportacao, public AcompanhamentoExecucao {
    Q_OBJECT
public:
    // The design size, 16920 x 9135 twips.
    static constexpr int Largura = 1128;
    static constexpr int Altura = 609;

    using FabricaTrabalho = std::function<std::unique_ptr<TrabalhoImportacao>(TipoImportacao)>;

    explicit FRM_IMP_CONVENIADO(QWidget* parent = nullptr);
    ~FRM_IMP_CONVENIADO() override;

    // The load sequence: connection, timeout, database version, login,
    // labels, banner. Ends the program when the login is cancelled.
    void carregar();

    // Where the jobs come from (CriarTrabalho unless replaced).
    void definirFabrica(FabricaTrabalho fabrica) { m_fabrica = std::move(fabrica); }

    // Opens an occurrence log in the desktop's viewer (QDesktopServices
    // unless replaced: tests launch no viewer). False when nothing opened it.
    using AbrirLog = std::function<bool(const QString& caminho)>;
    void definirAbrirLog(AbrirLog abrir) { m_abrirLog = std::move(abrir); }

    // What the last run reported (its guard on mass dismissal included).
    const ResumoExecucao& resumoUltimaExecucao() const { return m_resumo; }

    // Folder and files.
    bool definirPasta(const QString& pasta);
    QString pasta() const { return m_pasta; }
    bool definirUnidade(const QString& raiz);
    QStringList unidades() const;
    QStringList arquivosSelecionados() const;

    // What a job reads from the window.
    CaixasTipoImportacao caixas() const;
    OpcoesImportacao opcoes() const;

    EstadoExecucao& estado() { return m_estado; }
    bool emExecucao() const { return m_emExecucao; }

    // PainelImportacao.
    void definirInfo(const QString& texto) override;
    void definirLinha(const QString& texto) override;
    void definirProgressoMaximo(qint64 maximo) override;
    void definirProgressoValor(qint64 valor) override;
    qint64 progressoValor() const override;
    void limparGrade() override;
    void adicionarLinhaGrade(const QStringList& celulas, CorLinhaGrade cor) override;
    int linhasGrade() const override;
    void mostrarPainelInconsistencia() override;

    // AcompanhamentoExecucao.
    void execucaoEncerrada(const ResumoExecucao& resumo) override { m_resumo = resumo; }

public slots:
    void importar();             // CMD_IMP
    void simular();              // CMD_SIMULAR: the whole import, nothing written
    void fecharResumo();
    void layoutArquivo();        // Command1
    void fecharInconsistencias(); // Command3

protected:
    void closeEvent(QCloseEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;

private:
    void montarTela();
    void montarBarraStatus();
    void ligarTravas();
    void travarExecucao(bool travar);
    void preencherUnidades();
    void unidadeEscolhida(int indice);
    void pastaAtivada(QListWidgetItem* item);
    void atualizarListas();
    void posicionarPainelInconsistencia();
    void executarImportacao(bool simular);
    // The end of a run: what its lines did (and, in a member import, the
    // members dismissed or that would be), over the main panel.
    void mostrarResumo(bool simulacao);
    void posicionarPainelResumo();
    void atualizarTeclas();

    // Option interlocks.
    void cargaFideliClicada();
    void cargaFideliParcialClicada();
    void cargaPontosClicada();
    void cargaPontosAvulsoClicada();
    void msgConveniadoClicada();
    void corrigeVincClicada();
    void sobreporClicada();
    void cartaoTerceirosClicada();
    void optFidelidadeClicada();
    void optMatriculaClicada();

    void mostrarDesativacoes();

    FabricaTrabalho m_fabrica;
    AbrirLog m_abrirLog;
    ResumoExecucao m_resumo;
    EstadoExecucao m_estado;
    EstadoExecucao m_estadoSimulacao;
    bool m_emExecucao = false;
    QString m_pasta;
    int m_unidadeAtual = -1;
    QHash<QString, QString> m_pastaPorUnidade;
    qint64 m_progressoMaximo = 0;

    QWidget* m_painelPrincipal = nullptr;
    QWidget* m_painelArquivos = nullptr;
    QWidget* m_painelOpcoes = nullptr;
    QComboBox* m_drive1 = nullptr;
    QListWidget* m_dir1 = nullptr;
    QListWidget* m_file1 = nullptr;
    QCheckBox* m_chkCargaFideli = nullptr;
    QCheckBox* m_chkCargaFideliParcial = nullptr;
    QCheckBox* m_chkMsgConveniado = nullptr;
    QCheckBox* m_chkCargapontos = nullptr;
    QCheckBox* m_chkCargapontosAvulso = nullptr;
    QCheckBox* m_chkCorrigeVinc = nullptr;
    QCheckBox* m_chkSobrepor = nullptr;
    QRadioButton* m_optFidelidade = nullptr;
    QRadioButton* m_optMatricula = nullptr;
    QCheckBox* m_chkImportarCartaoTerceiros = nullptr;
    QCheckBox* m_chkDesat = nullptr;
    QCheckBox* m_chkValidaCartaoExiste = nullptr;
    QPushButton* m_command1 = nullptr;
    QPushButton* m_cmdImp = nullptr;
    QPushButton* m_cmdSimular = nullptr;
    QGroupBox* m_frameResumo = nullptr;
    QLabel* m_lblResumoAviso = nullptr;
    QLabel* m_lblResumo = nullptr;
    QLabel* m_lblDesativados = nullptr;
    QTableWidget* m_gradeDesativados = nullptr;
    QPushButton* m_cmdFecharResumo = nullptr;
    QLabel* m_lblInf = nullptr;
    QLabel* m_lblOcorrencia = nullptr;
    QLabel* m_lblOcorrencia2 = nullptr;
    QLabel* m_lblDesativacao = nullptr;
    QProgressBar* m_progressBar1 = nullptr;
    QGroupBox* m_frame4 = nullptr;
    QTableWidget* m_mshFlexGrid1 = nullptr;
    QPushButton* m_command3 = nullptr;

    QLabel* m_pnlBanner = nullptr;
    QLabel* m_pnlVazio = nullptr;
    QLabel* m_pnlIns = nullptr;
    QLabel* m_pnlCaps = nullptr;
    QLabel* m_pnlNum = nullptr;
    QLabel* m_pnlData = nullptr;
    QTimer* m_relogio = nullptr;
    class EstadoTeclasTravamento* m_teclas = nullptr;
};
