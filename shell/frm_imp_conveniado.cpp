/*
 * Main window of the member import. It lists drives, folders and "*.txt" files to pick, holds
 * import options whose check boxes clear each other, and runs one import or simulation at a time.
 * executarImportacao chooses a job from the ticked type boxes, builds it through m_fabrica and
 * runs it with the options and an execution state; imports and simulations each keep their own
 * state. The job writes back through definirInfo, definirLinha and the progress and grid methods.
 * Afterwards the window shows the counts panel, the dismissal decisions and any log; both panels
 * lie over the main panel and are moved by hand on resize.
 */
#include "shell/frm_imp_conveniado.h"

#include "db/configuracao.h"
#include "db/estado.h"
#include "db/logsistema.h"
#include "db/operador.h"
#include "jobs/desfechos.h"
#include "shell/convencoes.h"
#include "shell/glb_login.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStorageInfo>
#include <QStyle>
#include <QUrl>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

// The Insert, Caps Lock and Num Lock states for the status bar. Qt does not
// report lock states, so they are read from the keyboard LEDs the kernel
// exposes when it does, and otherwise followed from the key presses seen.
class EstadoTeclasTravamento : public QObject {
public:
    explicit EstadoTeclasTravamento(QObject* parent)
        : QObject(parent)
    {
        // Installed on the application, so it sees key presses for every window, not only this
        // one.
        qApp->installEventFilter(this);
    }
    // Removed on destruction, since the application outlives this object.
    ~EstadoTeclasTravamento() override { qApp->removeEventFilter(this); }

    // Insert has no LED, so it is only followed from presses, and it starts off.
    bool insert = false;
    bool caps() const { return led(QStringLiteral("capslock"), m_caps); }
    bool num() const { return led(QStringLiteral("numlock"), m_num); }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        // Only presses delivered to widgets count: Qt passes a key through its native window
        // object before the widget, and counting both would toggle each state twice. Auto-repeat
        // is ignored, so holding a key toggles once.
        if (evento->type() == QEvent::KeyPress && objeto->isWidgetType()) {
            const auto* k = static_cast<QKeyEvent*>(evento);
            if (!k->isAutoRepeat()) {
                if (k->key() == Qt::Key_Insert)
                    insert = !insert;
                else if (k->key() == Qt::Key_CapsLock)
                    m_caps = !m_caps;
                else if (k->key() == Qt::Key_NumLock)
                    m_num = !m_num;
            }
        }
        // Never consumes the key.
        return false;
    }

private:
    static bool led(const QString& nome, bool seguido)
    {
        // The glob matches every LED folder ending in "::capslock" or "::numlock", so all
        // keyboards are read.
        QDirIterator it(QStringLiteral("/sys/class/leds"), {QStringLiteral("*::") + nome}, QDir::Dirs | QDir::NoDotAndDotDot);
        bool achou = false;
        while (it.hasNext()) {
            QFile f(it.next() + QStringLiteral("/brightness"));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            achou = true;
            // Any keyboard with its LED lit makes the state on.
            if (f.readAll().trimmed().toInt() > 0)
                return true;
        }
        // LEDs that could be read and were all dark mean off; when none could be read, the state
        // followed from presses is used.
        return achou ? false : seguido;
    }
    bool m_caps = false;
    bool m_num = false;
};

namespace {
QString raizDe(const QString& caminho)
{
    // The mount point that holds the path; an invalid lookup falls back to "/".
    const QStorageInfo volume(caminho);
    return volume.isValid() ? volume.rootPath() : QStringLiteral("/");
}

bool volumeDeSistema(const QString& raiz)
{
    // "/" is returned early; it never matches the prefixes below.
    if (raiz == u"/")
        return false;
    // Virtual and boot mounts stay out of the drive list. A prefix matches the mount itself or
    // anything under it, so "/run/media/x" is left out but "/running" is not.
    for (const char* prefixo : {"/proc", "/sys", "/dev", "/run", "/snap", "/boot"})
        if (raiz == QLatin1String(prefixo) || raiz.startsWith(QLatin1String(prefixo) + u'/'))
            return true;
    return false;
}

// A sunken panel; a width of 0 leaves its width free.
QLabel* painelStatus(QWidget* parent, int largura)
{
    auto* l = new QLabel(parent);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setAlignment(Qt::AlignCenter);
    if (largura > 0)
        l->setFixedWidth(largura);
    return l;
}
} // namespace

// preencherUnidades runs before definirPasta, so the current folder's root is found among the
// listed drives instead of being appended as a new one.
FRM_IMP_CONVENIADO::FRM_IMP_CONVENIADO(QWidget* parent)
    : QMainWindow(parent)
    , m_fabrica(&CriarTrabalho)
{
    setObjectName(QStringLiteral("FRM_IMP_CONVENIADO"));
    setWindowTitle(QStringLiteral("Importa conveniado"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    montarTela();
    montarBarraStatus();
    ligarTravas();
    preencherUnidades();
    definirPasta(QDir::currentPath());
}

FRM_IMP_CONVENIADO::~FRM_IMP_CONVENIADO() = default;

void FRM_IMP_CONVENIADO::montarTela()
{
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* raiz = new QVBoxLayout(central);
    raiz->setContentsMargins(8, 8, 8, 4);

    // Both overlay panels are placed from this widget's geometry, so it is kept as a member.
    m_painelPrincipal = new QWidget(central);
    m_painelPrincipal->setObjectName(QStringLiteral("painelPrincipal"));
    auto* principal = new QHBoxLayout(m_painelPrincipal);
    principal->setContentsMargins(0, 0, 0, 0);
    raiz->addWidget(m_painelPrincipal, 1);

    // Files: drive, folder and "*.txt" lists.
    auto* grupoArquivos = new QGroupBox(QStringLiteral("Arquivos"), m_painelPrincipal);
    m_painelArquivos = grupoArquivos;
    auto* arquivos = new QVBoxLayout(grupoArquivos);
    m_drive1 = new QComboBox(grupoArquivos);
    m_drive1->setObjectName(QStringLiteral("Drive1"));
    arquivos->addWidget(m_drive1);
    auto* listas = new QHBoxLayout;
    m_dir1 = new QListWidget(grupoArquivos);
    m_dir1->setObjectName(QStringLiteral("Dir1"));
    m_dir1->setSelectionMode(QAbstractItemView::SingleSelection);
    m_file1 = new QListWidget(grupoArquivos);
    m_file1->setObjectName(QStringLiteral("File1"));
    // Several files can be picked; arquivosSelecionados returns them in list order.
    m_file1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listas->addWidget(m_dir1, 1);
    listas->addWidget(m_file1, 1);
    arquivos->addLayout(listas, 1);
    principal->addWidget(grupoArquivos, 1);

    // Options.
    m_painelOpcoes = new QWidget(m_painelPrincipal);
    auto* opcoes = new QVBoxLayout(m_painelOpcoes);
    opcoes->setContentsMargins(0, 0, 0, 0);
    principal->addWidget(m_painelOpcoes, 0);
    m_painelOpcoes->setFixedWidth(400);

    const auto caixa = [](QWidget* pai, const char* nome, const QString& texto) {
        auto* c = new QCheckBox(texto, pai);
        c->setObjectName(QString::fromLatin1(nome));
        return c;
    };
    auto* tipo = new QGroupBox(QStringLiteral("Tipo Importação"), m_painelOpcoes);
    auto* tipoLayout = new QVBoxLayout(tipo);
    m_chkCargaFideli = caixa(tipo, "ChkCargaFideli", QStringLiteral("Carga de cliente Fidelidade"));
    m_chkCargaFideliParcial = caixa(tipo, "ChkCargaFideliParcial", QStringLiteral("Carga de cliente Fidelidade parcial"));
    m_chkMsgConveniado = caixa(tipo, "ChkMsgConveniado", QStringLiteral("Mensagem do convêniado"));
    m_chkCargapontos = caixa(tipo, "ChkCargapontos", QStringLiteral("Carga de pontos"));
    m_chkCargapontosAvulso = caixa(tipo, "ChkCargapontosAvulso", QStringLiteral("Carga de pontos Avulso"));
    for (QCheckBox* c : {m_chkCargaFideli, m_chkCargaFideliParcial, m_chkMsgConveniado, m_chkCargapontos, m_chkCargapontosAvulso})
        tipoLayout->addWidget(c);
    opcoes->addWidget(tipo);

    auto* conveniado = new QGroupBox(QStringLiteral("Conveniado"), m_painelOpcoes);
    auto* conveniadoLayout = new QVBoxLayout(conveniado);
    m_chkCorrigeVinc = caixa(conveniado, "CHK_CORRIGE_VINC", QStringLiteral("Corrigir vinculo"));
    m_chkSobrepor = caixa(conveniado, "CHK_SOBREPOR", QStringLiteral("Sobrepor cadastro do conveniado"));
    m_chkSobrepor->setEnabled(false);
    conveniadoLayout->addWidget(m_chkCorrigeVinc);
    conveniadoLayout->addWidget(m_chkSobrepor);
    opcoes->addWidget(conveniado);

    auto* validacao = new QGroupBox(QStringLiteral("Validação"), m_painelOpcoes);
    auto* validacaoLayout = new QVBoxLayout(validacao);
    m_optFidelidade = new QRadioButton(QStringLiteral("Cartão Fidelidade"), validacao);
    m_optFidelidade->setObjectName(QStringLiteral("Opt_Fidelidade"));
    m_optMatricula = new QRadioButton(QStringLiteral("Nr. Matricula"), validacao);
    m_optMatricula->setObjectName(QStringLiteral("Opt_Matricula"));
    // Matricula is the starting choice; both radio buttons share the group box, so checking one
    // unchecks the other.
    m_optMatricula->setChecked(true);
    auto* opcoesValidacao = new QHBoxLayout;
    opcoesValidacao->addWidget(m_optFidelidade);
    opcoesValidacao->addWidget(m_optMatricula);
    opcoesValidacao->addStretch(1);
    validacaoLayout->addLayout(opcoesValidacao);
    m_chkImportarCartaoTerceiros = caixa(validacao, "ChkImportarCartaoTerceiros", QStringLiteral("Importar cartão Ardeo (Quintela)"));
    m_chkDesat = caixa(validacao, "ChkDesat", QStringLiteral("Desativar convêniado se não encontrar"));
    m_chkValidaCartaoExiste = caixa(validacao, "chkValidaCartaoExiste", QStringLiteral("Validar se cartão existe"));
    for (QCheckBox* c : {m_chkImportarCartaoTerceiros, m_chkDesat, m_chkValidaCartaoExiste})
        validacaoLayout->addWidget(c);
    m_command1 = new QPushButton(QStringLiteral("Layout arquivo"), validacao);
    m_command1->setObjectName(QStringLiteral("Command1"));
    auto* linhaLayout = new QHBoxLayout;
    linhaLayout->addStretch(1);
    linhaLayout->addWidget(m_command1);
    validacaoLayout->addLayout(linhaLayout);
    opcoes->addWidget(validacao);
    opcoes->addStretch(1);

    m_cmdImp = new QPushButton(QStringLiteral("Importar"), m_painelOpcoes);
    m_cmdImp->setObjectName(QStringLiteral("CMD_IMP"));
    m_cmdImp->setMinimumHeight(40);
    QFont negrito = m_cmdImp->font();
    negrito.setBold(true);
    m_cmdImp->setFont(negrito);
    m_cmdSimular = new QPushButton(QStringLiteral("Simular"), m_painelOpcoes);
    m_cmdSimular->setObjectName(QStringLiteral("CMD_SIMULAR"));
    m_cmdSimular->setMinimumHeight(40);
    m_cmdSimular->setToolTip(QStringLiteral("Executa a importação inteira e desfaz tudo: mostra o que ela faria, sem gravar nada."));
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(m_cmdSimular, 1);
    botoes->addWidget(m_cmdImp, 2);
    opcoes->addLayout(botoes);

    // Run labels and progress.
    auto* resultado = new QVBoxLayout;
    m_lblInf = new QLabel(central);
    m_lblInf->setObjectName(QStringLiteral("LBL_INF"));
    m_lblOcorrencia = new QLabel(central);
    m_lblOcorrencia->setObjectName(QStringLiteral("LBL_OCORRENCIA_ARQUIVOS"));
    m_lblOcorrencia2 = new QLabel(central);
    m_lblOcorrencia2->setObjectName(QStringLiteral("LBL_OCORRENCIA_ARQUIVOS2"));
    m_lblOcorrencia2->setWordWrap(true);
    for (QLabel* l : {m_lblOcorrencia, m_lblOcorrencia2})
        l->setStyleSheet(QStringLiteral("color: rgb(255,0,0);"));
    m_lblInf->setFont(negrito);
    m_lblOcorrencia->setFont(negrito);
    for (QLabel* l : {m_lblInf, m_lblOcorrencia, m_lblOcorrencia2}) {
        l->setMinimumHeight(18);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        resultado->addWidget(l);
    }
    // What the guard on mass dismissal decided; shown only after a run that
    // reached a dismissal.
    m_lblDesativacao = new QLabel(central);
    m_lblDesativacao->setObjectName(QStringLiteral("LBL_DESATIVACAO"));
    m_lblDesativacao->setWordWrap(true);
    m_lblDesativacao->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_lblDesativacao->hide();
    resultado->addWidget(m_lblDesativacao);
    m_progressBar1 = new QProgressBar(central);
    m_progressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // A range of 0..1 instead of 0..0, since a zero maximum makes Qt draw a busy bar.
    m_progressBar1->setRange(0, 1);
    m_progressBar1->setValue(0);
    m_progressBar1->setTextVisible(false);
    resultado->addWidget(m_progressBar1);
    raiz->addLayout(resultado);

    // The inconsistency panel: hidden until a member import fills it.
    m_frame4 = new QGroupBox(QStringLiteral("Dados inconsistentes"), central);
    m_frame4->setObjectName(QStringLiteral("Frame4"));
    m_frame4->setAutoFillBackground(true);
    auto* frame4Layout = new QVBoxLayout(m_frame4);
    // Five columns, the first hidden: a row built from the tab-separated text carries a leading
    // cell that is kept but not shown.
    m_mshFlexGrid1 = new QTableWidget(0, 5, m_frame4);
    m_mshFlexGrid1->setObjectName(QStringLiteral("MSHFlexGrid1"));
    m_mshFlexGrid1->setHorizontalHeaderLabels({QString(), QStringLiteral("Situação"), QStringLiteral("Matricula"),
                                               QStringLiteral("Código"), QStringLiteral("Nome")});
    m_mshFlexGrid1->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: rgb(192,192,192); color: black;"
                       " border: 1px solid rgb(128,128,128); padding: 1px 3px; }"));
    m_mshFlexGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_mshFlexGrid1->horizontalHeader()->setMinimumSectionSize(0);
    m_mshFlexGrid1->verticalHeader()->hide();
    m_mshFlexGrid1->verticalHeader()->setDefaultSectionSize(18);
    m_mshFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_mshFlexGrid1->setColumnHidden(0, true);
    frame4Layout->addWidget(m_mshFlexGrid1, 1);
    m_command3 = new QPushButton(QStringLiteral("Fechar"), m_frame4);
    m_command3->setObjectName(QStringLiteral("Command3"));
    auto* fechar = new QHBoxLayout;
    fechar->addStretch(1);
    fechar->addWidget(m_command3);
    frame4Layout->addLayout(fechar);
    m_frame4->hide();

    // The end of a run: its counts, and the members dismissed.
    m_frameResumo = new QGroupBox(central);
    m_frameResumo->setObjectName(QStringLiteral("FrameResumo"));
    m_frameResumo->setAutoFillBackground(true);
    auto* resumoLayout = new QVBoxLayout(m_frameResumo);
    m_lblResumoAviso = new QLabel(m_frameResumo);
    m_lblResumoAviso->setObjectName(QStringLiteral("LBL_RESUMO_AVISO"));
    m_lblResumoAviso->setWordWrap(true);
    m_lblResumoAviso->setStyleSheet(QStringLiteral("color: rgb(0,0,160);"));
    m_lblResumoAviso->setFont(negrito);
    resumoLayout->addWidget(m_lblResumoAviso);
    m_lblResumo = new QLabel(m_frameResumo);
    m_lblResumo->setObjectName(QStringLiteral("LBL_RESUMO"));
    m_lblResumo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_lblResumo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    resumoLayout->addWidget(m_lblResumo);
    m_lblDesativados = new QLabel(m_frameResumo);
    m_lblDesativados->setFont(negrito);
    resumoLayout->addWidget(m_lblDesativados);
    m_gradeDesativados = new QTableWidget(0, 3, m_frameResumo);
    m_gradeDesativados->setObjectName(QStringLiteral("GradeDesativados"));
    m_gradeDesativados->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Matricula"), QStringLiteral("Nome")});
    // The summary grid copies the inconsistency grid's header style.
    m_gradeDesativados->horizontalHeader()->setStyleSheet(m_mshFlexGrid1->horizontalHeader()->styleSheet());
    m_gradeDesativados->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_gradeDesativados->horizontalHeader()->setStretchLastSection(true);
    m_gradeDesativados->verticalHeader()->hide();
    m_gradeDesativados->verticalHeader()->setDefaultSectionSize(18);
    m_gradeDesativados->setEditTriggers(QAbstractItemView::NoEditTriggers);
    resumoLayout->addWidget(m_gradeDesativados, 1);
    m_cmdFecharResumo = new QPushButton(QStringLiteral("Fechar"), m_frameResumo);
    m_cmdFecharResumo->setObjectName(QStringLiteral("CMD_FECHAR_RESUMO"));
    auto* fecharResumo = new QHBoxLayout;
    fecharResumo->addStretch(1);
    fecharResumo->addWidget(m_cmdFecharResumo);
    resumoLayout->addLayout(fecharResumo);
    m_frameResumo->hide();

    connect(m_cmdImp, &QPushButton::clicked, this, &FRM_IMP_CONVENIADO::importar);
    connect(m_cmdSimular, &QPushButton::clicked, this, &FRM_IMP_CONVENIADO::simular);
    connect(m_cmdFecharResumo, &QPushButton::clicked, this, &FRM_IMP_CONVENIADO::fecharResumo);
    connect(m_command1, &QPushButton::clicked, this, &FRM_IMP_CONVENIADO::layoutArquivo);
    connect(m_command3, &QPushButton::clicked, this, &FRM_IMP_CONVENIADO::fecharInconsistencias);
    // Index changes made in code elsewhere happen under a signal blocker, so only the operator's
    // choice of drive reaches unidadeEscolhida.
    connect(m_drive1, &QComboBox::currentIndexChanged, this, &FRM_IMP_CONVENIADO::unidadeEscolhida);
    connect(m_dir1, &QListWidget::itemActivated, this, &FRM_IMP_CONVENIADO::pastaAtivada);

    resize(Largura, Altura);
}

void FRM_IMP_CONVENIADO::montarBarraStatus()
{
    auto* barra = new QStatusBar(this);
    barra->setObjectName(QStringLiteral("StatusBar1"));
    barra->setSizeGripEnabled(false);
    barra->setStyleSheet(QStringLiteral("QStatusBar::item { border: none; }"));
    setStatusBar(barra);
    // Width 0 with stretch 1 lets the banner take the rest of the bar.
    m_pnlBanner = painelStatus(barra, 0);
    m_pnlBanner->setObjectName(QStringLiteral("pnlBanner"));
    m_pnlBanner->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pnlVazio = painelStatus(barra, 90);
    m_pnlVazio->setObjectName(QStringLiteral("pnlTexto"));
    m_pnlIns = painelStatus(barra, 40);
    m_pnlIns->setObjectName(QStringLiteral("pnlIns"));
    m_pnlIns->setText(QStringLiteral("INS"));
    m_pnlCaps = painelStatus(barra, 44);
    m_pnlCaps->setObjectName(QStringLiteral("pnlCaps"));
    m_pnlCaps->setText(QStringLiteral("CAPS"));
    m_pnlNum = painelStatus(barra, 44);
    m_pnlNum->setObjectName(QStringLiteral("pnlNum"));
    m_pnlNum->setText(QStringLiteral("NUM"));
    m_pnlData = painelStatus(barra, 80);
    m_pnlData->setObjectName(QStringLiteral("pnlData"));
    barra->addWidget(m_pnlBanner, 1);
    barra->addWidget(m_pnlVazio);
    barra->addWidget(m_pnlIns);
    barra->addWidget(m_pnlCaps);
    barra->addWidget(m_pnlNum);
    barra->addWidget(m_pnlData);

    // Polled every half second instead of on key events, since Caps and Num are read from LED
    // files that no Qt event announces.
    m_teclas = new EstadoTeclasTravamento(this);
    m_relogio = new QTimer(this);
    m_relogio->setInterval(500);
    connect(m_relogio, &QTimer::timeout, this, &FRM_IMP_CONVENIADO::atualizarTeclas);
    m_relogio->start();
    // Called once so the panels are right before the first tick.
    atualizarTeclas();
}

void FRM_IMP_CONVENIADO::atualizarTeclas()
{
    // A disabled panel is drawn greyed, which is how an off state shows.
    m_pnlIns->setEnabled(m_teclas->insert);
    m_pnlCaps->setEnabled(m_teclas->caps());
    m_pnlNum->setEnabled(m_teclas->num());
    m_pnlData->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
}

void FRM_IMP_CONVENIADO::carregar()
{
    EstadoGlobal& g = Global();
    resize(Largura, Altura);
    m_lblInf->clear();
    g.CodigoEmpresa = 1;
    m_progressoMaximo = 0;
    m_progressBar1->setRange(0, 1);
    m_progressBar1->setValue(0);
    // A connection that cannot be opened has told the operator already;
    // every statement then goes through the error dialog.
    Conectar(g.Conexao);
    g.Conexao.definirTempoLimite(500);
    LerVersaoBanco();
    {
        // The login dialog is modal; the banner text is read only after it returns.
        GLB_LOGIN login(this);
        login.exec();
    }
    m_lblOcorrencia->clear();
    m_lblOcorrencia2->clear();
    m_pnlBanner->setText(TextoBarraStatus());
    // Centred after the resize at the top, so the final size is used.
    CentralizaForm(this);
}

// --- folder and files -------------------------------------------------------

QStringList FRM_IMP_CONVENIADO::unidades() const
{
    // Returns the root paths kept as item data, not the shown labels.
    QStringList r;
    for (int i = 0; i < m_drive1->count(); ++i)
        r << m_drive1->itemData(i).toString();
    return r;
}

void FRM_IMP_CONVENIADO::preencherUnidades()
{
    // Signals are blocked so that refilling the list does not trigger a folder change.
    const QSignalBlocker bloqueio(m_drive1);
    m_drive1->clear();
    QStringList vistas;
    const auto volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo& v : volumes) {
        const QString raiz = v.rootPath();
        // Skips invalid, unready, system and non-directory mounts, and a root already listed.
        if (!v.isValid() || !v.isReady() || vistas.contains(raiz) || volumeDeSistema(raiz) || !QFileInfo(raiz).isDir())
            continue;
        vistas << raiz;
        const QString nome = v.name();
        // The label is the root, with the volume name in brackets when it differs. Example: root
        // /media/usb with name DADOS shows "/media/usb [DADOS]".
        m_drive1->addItem(style()->standardIcon(QStyle::SP_DriveHDIcon),
                          nome.isEmpty() || nome == raiz ? raiz : raiz + QStringLiteral(" [") + nome + u']', raiz);
    }
    // "/" is offered when no volume passed, so the list is never empty.
    if (m_drive1->count() == 0)
        m_drive1->addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), QStringLiteral("/"), QStringLiteral("/"));
}

bool FRM_IMP_CONVENIADO::definirUnidade(const QString& raiz)
{
    // Selecting the index fires unidadeEscolhida, which moves to the drive's last folder. The
    // result is true only when the index took and the current folder is now on that root.
    const int indice = m_drive1->findData(raiz);
    if (indice < 0)
        return false;
    m_drive1->setCurrentIndex(indice);
    return m_drive1->currentIndex() == indice && raizDe(m_pasta) == raiz;
}

void FRM_IMP_CONVENIADO::unidadeEscolhida(int indice)
{
    // Choosing the current drive again, or the -1 of a cleared list, changes nothing.
    if (indice < 0 || indice == m_unidadeAtual)
        return;
    const QString raiz = m_drive1->itemData(indice).toString();
    // Goes back to the folder last used on that drive, or to its root; a remembered folder that no
    // longer exists also falls back to the root.
    const QString destino = m_pastaPorUnidade.value(raiz, raiz);
    if (!definirPasta(QDir(destino).exists() ? destino : raiz)) {
        // The folder list stays where it was, with the drive it belongs to.
        const QSignalBlocker bloqueio(m_drive1);
        // Blocked so restoring the previous drive does not start another folder change.
        m_drive1->setCurrentIndex(m_unidadeAtual);
    }
}

bool FRM_IMP_CONVENIADO::definirPasta(const QString& pasta)
{
    const QFileInfo info(pasta);
    QDir dir(pasta);
    // A folder must be listable (readable) and enterable (executable) to become current; on
    // failure m_pasta and both lists keep their previous contents.
    if (!info.isDir() || !info.isReadable() || !info.isExecutable() || !dir.isReadable()) {
        MsgAdvertencia(QStringLiteral("A pasta %1 não pode ser lida.").arg(QDir::toNativeSeparators(pasta)));
        return false;
    }
    // Stored absolute and clean, so "/a/./b/.." becomes "/a" and matches the paths kept in the
    // folder list.
    m_pasta = QDir::cleanPath(dir.absolutePath());
    const QString raiz = raizDe(m_pasta);
    // Remembers the last folder per drive for unidadeEscolhida.
    m_pastaPorUnidade.insert(raiz, m_pasta);
    int indice = m_drive1->findData(raiz);
    // A folder on a mount left out of the list, such as a system mount, gets its root appended as
    // a new drive.
    if (indice < 0) {
        m_drive1->blockSignals(true);
        m_drive1->addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), raiz, raiz);
        m_drive1->blockSignals(false);
        indice = m_drive1->count() - 1;
    }
    // The index is kept for unidadeEscolhida to compare with and to return to after a failed
    // change.
    m_unidadeAtual = indice;
    {
        const QSignalBlocker bloqueio(m_drive1);
        m_drive1->setCurrentIndex(indice);
    }
    atualizarListas();
    return true;
}

void FRM_IMP_CONVENIADO::atualizarListas()
{
    // The folder list: the path from the drive's root down to the folder,
    // then the folder's own subfolders, as the operators know it.
    m_dir1->clear();
    const QString raiz = raizDe(m_pasta);
    QStringList caminho;
    // Walks up with absolutePath until the drive root or the file system root; the cap of 256 ends
    // the loop if neither is met. Example: /media/usb/a/b on root /media/usb gives /media/usb,
    // /media/usb/a, /media/usb/a/b.
    for (QString p = m_pasta;; p = QFileInfo(p).absolutePath()) {
        caminho.prepend(p);
        if (p == raiz || QDir(p).isRoot() || caminho.size() > 256)
            break;
    }
    const QIcon aberta = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon fechada = style()->standardIcon(QStyle::SP_DirIcon);
    int nivel = 0;
    QListWidgetItem* atual = nullptr;
    for (const QString& p : caminho) {
        // The root shows its full path; each lower level shows its name, indented three more
        // spaces per level.
        const QString nome = p == raiz ? QDir::toNativeSeparators(p) : QFileInfo(p).fileName();
        auto* item = new QListWidgetItem(aberta, QString(nivel * 3, u' ') + nome, m_dir1);
        item->setData(Qt::UserRole, p);
        // The last entry of the path is the current folder; it ends up selected.
        atual = item;
        ++nivel;
    }
    const QStringList subpastas = QDir(m_pasta).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& s : subpastas) {
        // Subfolders share the next indent level and carry their full path for pastaAtivada.
        auto* item = new QListWidgetItem(fechada, QString(nivel * 3, u' ') + s, m_dir1);
        item->setData(Qt::UserRole, QDir(m_pasta).filePath(s));
    }
    if (atual)
        m_dir1->setCurrentItem(atual);

    m_file1->clear();
    QDir pasta(m_pasta);
    pasta.setNameFilters({QStringLiteral("*.txt")});
    pasta.setFilter(QDir::Files);
    pasta.setSorting(QDir::Name | QDir::IgnoreCase);
    // Lists regular files only, sorted by name without regard to case.
    m_file1->addItems(pasta.entryList());
}

void FRM_IMP_CONVENIADO::pastaAtivada(QListWidgetItem* item)
{
    if (!item)
        return;
    const QString destino = item->data(Qt::UserRole).toString();
    // Activating the current folder does nothing; after a failed change the selection goes back to
    // the row that holds the current folder.
    if (destino != m_pasta && !definirPasta(destino)) {
        for (int i = 0; i < m_dir1->count(); ++i)
            if (m_dir1->item(i)->data(Qt::UserRole).toString() == m_pasta)
                m_dir1->setCurrentRow(i);
    }
}

QStringList FRM_IMP_CONVENIADO::arquivosSelecionados() const
{
    // File names only; the job gets the folder separately through opcoes.
    QStringList r;
    for (int i = 0; i < m_file1->count(); ++i)
        if (m_file1->item(i)->isSelected())
            r << m_file1->item(i)->text();
    return r;
}

// --- options ----------------------------------------------------------------

CaixasTipoImportacao FRM_IMP_CONVENIADO::caixas() const
{
    CaixasTipoImportacao c;
    c.fidelidade = m_chkCargaFideli->isChecked();
    c.fidelidadeParcial = m_chkCargaFideliParcial->isChecked();
    c.pontos = m_chkCargapontos->isChecked();
    c.pontosAvulso = m_chkCargapontosAvulso->isChecked();
    c.mensagens = m_chkMsgConveniado->isChecked();
    return c;
}

OpcoesImportacao FRM_IMP_CONVENIADO::opcoes() const
{
    OpcoesImportacao o;
    o.pasta = m_pasta;
    o.arquivos = arquivosSelecionados();
    o.importarCartaoTerceiros = m_chkImportarCartaoTerceiros->isChecked();
    o.desativar = m_chkDesat->isChecked();
    o.corrigirVinculo = m_chkCorrigeVinc->isChecked();
    o.sobrepor = m_chkSobrepor->isChecked();
    // True when the fidelity card is the chosen validation, false for the registration number.
    o.modoCartao = m_optFidelidade->isChecked();
    o.validarCartaoExiste = m_chkValidaCartaoExiste->isChecked();
    o.diario = true;
    // Whether a step is repeated is left to the operator.
    o.decidirRepeticao = DecidirPeloOperador;
    return o;
}

void FRM_IMP_CONVENIADO::ligarTravas()
{
    // clicked fires only on the operator's action, not on setChecked, so the boxes a handler
    // clears never start their own handlers.
    connect(m_chkCargaFideli, &QCheckBox::clicked, this, &FRM_IMP_CONVENIADO::cargaFideliClicada);
    connect(m_chkCargaFideliParcial, &QCheckBox::clicked, this, &FRM_IMP_CONVENIADO::cargaFideliParcialClicada);
    connect(m_chkCargapontos, &QCheckBox::clicked, this, &FRM_IMP_CONVENIADO::cargaPontosClicada);
    connect(m_chkCargapontosAvulso, &QCheckBox::clicked, this, &FRM_IMP_CONVENIADO::cargaPontosAvulsoClicada);
    connect(m_chkMsgConveniado, &QCheckBox::clicked, this, &FRM_IMP_CONVENIADO::msgConveniadoClicada);
    connect(m_chkCorrigeVinc, &QCheckBox::clicked, this, &FRM_IMP_CONVENIADO::corrigeVincClicada);
    connect(m_chkSobrepor, &QCheckBox::clicked, this, &FRM_IMP_CONVENIADO::sobreporClicada);
    connect(m_chkImportarCartaoTerceiros, &QCheckBox::clicked, this, &FRM_IMP_CONVENIADO::cartaoTerceirosClicada);
    connect(m_optFidelidade, &QRadioButton::clicked, this, &FRM_IMP_CONVENIADO::optFidelidadeClicada);
    connect(m_optMatricula, &QRadioButton::clicked, this, &FRM_IMP_CONVENIADO::optMatriculaClicada);
}

namespace {
void desmarcar(std::initializer_list<QCheckBox*> caixas)
{
    for (QCheckBox* c : caixas)
        c->setChecked(false);
}
} // namespace

void FRM_IMP_CONVENIADO::cargaFideliClicada()
{
    // Only ticking has an effect; unticking leaves the other boxes as they are.
    if (m_chkCargaFideli->isChecked())
        desmarcar({m_chkCargapontos, m_chkCargapontosAvulso, m_chkMsgConveniado, m_chkCargaFideliParcial});
}

void FRM_IMP_CONVENIADO::cargaFideliParcialClicada()
{
    if (m_chkCargaFideliParcial->isChecked())
        desmarcar({m_chkCargapontos, m_chkCargapontosAvulso, m_chkCargaFideli});
}

void FRM_IMP_CONVENIADO::cargaPontosClicada()
{
    // Point loads also clear both member options; ticking a member option clears Carga de pontos
    // only, not the avulso one.
    if (m_chkCargapontos->isChecked())
        desmarcar({m_chkCargaFideli, m_chkSobrepor, m_chkCorrigeVinc, m_chkCargapontosAvulso, m_chkMsgConveniado,
                   m_chkCargaFideliParcial});
}

void FRM_IMP_CONVENIADO::cargaPontosAvulsoClicada()
{
    if (m_chkCargapontosAvulso->isChecked())
        desmarcar({m_chkCargaFideli, m_chkSobrepor, m_chkCorrigeVinc, m_chkCargapontos, m_chkMsgConveniado,
                   m_chkCargaFideliParcial});
}

void FRM_IMP_CONVENIADO::msgConveniadoClicada()
{
    // Messages clear every load type and both member options.
    if (m_chkMsgConveniado->isChecked())
        desmarcar({m_chkCargapontos, m_chkCargapontosAvulso, m_chkCargaFideli, m_chkSobrepor, m_chkCorrigeVinc,
                   m_chkCargaFideliParcial});
}

void FRM_IMP_CONVENIADO::corrigeVincClicada()
{
    if (m_chkCorrigeVinc->isChecked())
        desmarcar({m_chkCargapontos});
}

void FRM_IMP_CONVENIADO::sobreporClicada()
{
    if (m_chkSobrepor->isChecked())
        desmarcar({m_chkCargapontos});
}

void FRM_IMP_CONVENIADO::cartaoTerceirosClicada()
{
    // Third-party cards disable and clear the dismissal option; unticking enables it again but
    // leaves it clear.
    const bool terceiros = m_chkImportarCartaoTerceiros->isChecked();
    m_chkDesat->setEnabled(!terceiros);
    if (terceiros)
        m_chkDesat->setChecked(false);
}

void FRM_IMP_CONVENIADO::optFidelidadeClicada()
{
    // With Fidelidade chosen the group leaves Matricula unchecked, so the third-party box becomes
    // disabled; the card-exists check is ticked.
    m_chkImportarCartaoTerceiros->setEnabled(m_optMatricula->isChecked());
    m_chkValidaCartaoExiste->setChecked(true);
}

void FRM_IMP_CONVENIADO::optMatriculaClicada()
{
    // The operator can tick the card-exists check again after this.
    m_chkImportarCartaoTerceiros->setEnabled(true);
    m_chkValidaCartaoExiste->setChecked(false);
}

void FRM_IMP_CONVENIADO::layoutArquivo()
{
    // The help text depends on the ticked type boxes.
    MsgInformacao(TextoAjudaLayout(caixas()));
}

// --- the run ----------------------------------------------------------------

void FRM_IMP_CONVENIADO::travarExecucao(bool travar)
{
    // m_emExecucao blocks a second run and closing the window; the two panels are disabled whole,
    // so every list and option is frozen during the run.
    m_emExecucao = travar;
    m_cmdImp->setEnabled(!travar);
    m_cmdSimular->setEnabled(!travar);
    m_painelArquivos->setEnabled(!travar);
    m_painelOpcoes->setEnabled(!travar);
}

void FRM_IMP_CONVENIADO::importar()
{
    executarImportacao(false);
}

void FRM_IMP_CONVENIADO::simular()
{
    executarImportacao(true);
}

void FRM_IMP_CONVENIADO::executarImportacao(bool simular)
{
    // The labels, the bar, the run state and the job's files belong to one
    // run at a time.
    if (m_emExecucao)
        return;
    // A missing factory, or one that returns null for this type, gives the operator the
    // unavailable text instead of a run.
    const TipoImportacao tipo = EscolherTrabalho(caixas());
    std::unique_ptr<TrabalhoImportacao> trabalho = m_fabrica ? m_fabrica(tipo) : nullptr;
    if (!trabalho) {
        MsgInformacao(TextoTrabalhoIndisponivel(tipo));
        return;
    }

    // A simulation's logs are its own files, with marks of their own: the
    // list after it never names an import's log, nor the other way round.
    EstadoExecucao& estado = simular ? m_estadoSimulacao : m_estado;
    // Cleared per run, so the log text below describes only this run.
    estado.GerouLog = false;
    m_lblOcorrencia->clear();
    m_frameResumo->hide();
    // The previous run's summary is discarded before the new run starts.
    m_resumo = ResumoExecucao();
    m_lblDesativacao->clear();
    m_lblDesativacao->hide();
    OpcoesImportacao opcoesRun = opcoes();
    opcoesRun.simular = simular;
    travarExecucao(true);
    // If executar throws, the guard's destructor still unlocks the window while unwinding; on a
    // normal return the window is unlocked below and the guard sets the same state again.
    struct Destravar {
        FRM_IMP_CONVENIADO* janela;
        ~Destravar() { janela->travarExecucao(false); }
    } destravar{this};
    // Runs to the end inside this call, with this window as the target of its labels, progress and
    // grid rows.
    trabalho->executar(opcoesRun, estado, *this);
    // The job is destroyed before the panels and any dialog below are shown.
    trabalho.reset();
    travarExecucao(false);
    mostrarResumo(simular);

    if (estado.GerouLog) {
        m_lblOcorrencia->setText(simular ? QStringLiteral("Foi gerado log com observações sobre a simulação.")
                                         : QStringLiteral("Foi gerado log com observações sobre a importação."));
        const QString lista = ListaLogsGerados(estado, PastaAplicacao(), simular);
        m_lblOcorrencia2->setText(lista);
        mostrarDesativacoes();
        // The log this run wrote is offered at once; the list may also name
        // logs of earlier runs in this window.
        const QString logExecucao = estado.ArquivoLog;
        // Without the log file on disk there is nothing to open, so only the warning appears;
        // otherwise the warning offers an "Abrir log" action.
        if (logExecucao.isEmpty() || !QFileInfo::exists(logExecucao)) {
            MsgAdvertencia(TextoAdvertenciaResumo(lista));
        } else if (Operador().advertenciaComAcao(TextoAdvertenciaResumo(lista), QStringLiteral("Abrir log"))) {
            // m_abrirLog, when set, takes the place of the desktop opener; either one returns
            // whether the file was opened.
            const bool aberto = m_abrirLog ? m_abrirLog(logExecucao)
                                           : QDesktopServices::openUrl(QUrl::fromLocalFile(logExecucao));
            if (!aberto)
                MsgAdvertencia(QStringLiteral("Não foi possível abrir o log ") + QDir::toNativeSeparators(logExecucao)
                               + QStringLiteral(": nenhum programa da área de trabalho o abriu."));
        }
    } else {
        // Also removes any line the job left in m_lblOcorrencia through definirLinha.
        m_lblOcorrencia->clear();
        m_lblOcorrencia2->clear();
        mostrarDesativacoes();
    }
}

void FRM_IMP_CONVENIADO::mostrarDesativacoes()
{
    QStringList textos;
    bool naoFeita = false;
    // One text line per decision of the guard on mass dismissal.
    for (const GuardaDesativacao& d : std::as_const(m_resumo.desativacoes)) {
        // A simulation asks nothing: above the limit it shows what the
        // import would ask about.
        if (m_resumo.simulacao && d.decisao == DecisaoGuarda::NaoConfirmada)
            textos << QStringLiteral("Simulação: ") + TextoDecisaoDesativacao(d, true)
                    + QStringLiteral(" A importação perguntaria antes de desativar.");
        else
            textos << (m_resumo.simulacao ? QStringLiteral("Simulação: ") : QString()) + TextoDecisaoDesativacao(d, m_resumo.simulacao);
        // A single NaoConfirmada turns the whole label red, in a simulation as well.
        naoFeita = naoFeita || d.decisao == DecisaoGuarda::NaoConfirmada;
    }
    m_lblDesativacao->setText(textos.join(u'\n'));
    // A dismissal left undone is something to act on, like the logs.
    m_lblDesativacao->setStyleSheet(naoFeita ? QStringLiteral("color: rgb(255,0,0);") : QString());
    // Hidden when the run reached no dismissal.
    m_lblDesativacao->setVisible(!textos.isEmpty());
}

void FRM_IMP_CONVENIADO::closeEvent(QCloseEvent* evento)
{
    // A run in progress holds its files and the current line's transaction;
    // the window waits for it to return.
    if (m_emExecucao) {
        Operador().bip();
        evento->ignore();
        return;
    }
    QMainWindow::closeEvent(evento);
}

// --- what the jobs write ----------------------------------------------------

void FRM_IMP_CONVENIADO::definirInfo(const QString& texto)
{
    m_lblInf->setText(texto);
}

void FRM_IMP_CONVENIADO::definirLinha(const QString& texto)
{
    m_lblOcorrencia->setText(texto);
}

void FRM_IMP_CONVENIADO::definirProgressoMaximo(qint64 maximo)
{
    // A negative maximum counts as 0 and the bar's range is held to int. Example: 0 gives a range
    // of 0..1; 5,000,000,000 gives INT_MAX while m_progressoMaximo keeps the full value.
    m_progressoMaximo = qMax<qint64>(0, maximo);
    // A bar whose maximum is 0 would turn into a busy indicator.
    m_progressBar1->setRange(0, int(qBound<qint64>(1, m_progressoMaximo, qint64(INT_MAX))));
}

void FRM_IMP_CONVENIADO::definirProgressoValor(qint64 valor)
{
    // Values are held to the bar's range, so a job past its maximum leaves the bar full.
    m_progressBar1->setValue(int(qBound<qint64>(0, valor, qint64(m_progressBar1->maximum()))));
}

qint64 FRM_IMP_CONVENIADO::progressoValor() const
{
    // Reads back the held value, not the job's own count.
    return m_progressBar1->value();
}

void FRM_IMP_CONVENIADO::limparGrade()
{
    m_mshFlexGrid1->setRowCount(0);
}

void FRM_IMP_CONVENIADO::adicionarLinhaGrade(const QStringList& celulas, CorLinhaGrade cor)
{
    // A row of the tab-separated text starts at the hidden column 0; a row
    // given with the four visible cells only starts at column 1.
    const int inicio = celulas.size() >= m_mshFlexGrid1->columnCount() ? 0 : 1;
    // Existente rows are light yellow, all others light green.
    const QColor fundo = cor == CorLinhaGrade::Existente ? QColor(255, 255, 192) : QColor(192, 255, 192);
    const int linha = m_mshFlexGrid1->rowCount();
    m_mshFlexGrid1->insertRow(linha);
    for (int c = 0; c < m_mshFlexGrid1->columnCount(); ++c) {
        // Example with four cells: inicio is 1, so column 0 gets an empty text and columns 1-4
        // take cells 0-3. With five cells each column takes its own index; a missing cell becomes
        // empty through value().
        const int origem = c - inicio;
        auto* item = new QTableWidgetItem(origem >= 0 ? celulas.value(origem) : QString());
        item->setBackground(fundo);
        m_mshFlexGrid1->setItem(linha, c, item);
    }
}

int FRM_IMP_CONVENIADO::linhasGrade() const
{
    return m_mshFlexGrid1->rowCount();
}

void FRM_IMP_CONVENIADO::posicionarPainelInconsistencia()
{
    // Over the main panel: same left edge, 30 twips (2 pixels) from the top.
    const QRect principal = m_painelPrincipal->geometry();
    // The height runs from y 2 down to the main panel's bottom edge.
    m_frame4->setGeometry(principal.x(), 2, principal.width(), principal.bottom() - 2);
    // Before the grid has a real size (viewport width 0) its width is estimated as the main
    // panel's width minus 24.
    const int larguraGrade = m_mshFlexGrid1->viewport()->width() > 0 ? m_mshFlexGrid1->width() - 4 : principal.width() - 24;
    // "Situação" is 2000 twips wide, or as wide as its longest text
    // ("Tentativa de importação") needs in the screen's font; the name
    // takes what is left.
    const QAbstractItemView* vista = m_mshFlexGrid1;
    // Twips become pixels at 15 to one: 2000 twips give 133.
    const int situacao = qMax(2000 / 15, vista->sizeHintForColumn(1));
    m_mshFlexGrid1->setColumnWidth(0, 0);
    m_mshFlexGrid1->setColumnWidth(1, situacao);
    m_mshFlexGrid1->setColumnWidth(2, 1500 / 15);
    m_mshFlexGrid1->setColumnWidth(3, 1500 / 15);
    // The name gets what is left after Situação and the other 3300 twips (220 pixels), never less
    // than 40. Example: a grid 800 wide gives 796, and with Situação at 133 the name gets 796 -
    // 133 - 220 = 443.
    m_mshFlexGrid1->setColumnWidth(4, qMax(40, larguraGrade - situacao - (5300 - 2000) / 15));
}

void FRM_IMP_CONVENIADO::mostrarPainelInconsistencia()
{
    // Placed before showing so it appears in place, and again after, once the grid's own width is
    // known.
    posicionarPainelInconsistencia();
    m_frame4->show();
    m_frame4->raise();
    posicionarPainelInconsistencia();
    // The run frame beeps as it shows the panel.
}

void FRM_IMP_CONVENIADO::fecharInconsistencias()
{
    m_frame4->hide();
}

void FRM_IMP_CONVENIADO::mostrarResumo(bool simulacao)
{
    const ContagemDesfechos& contagem = m_resumo.desfechos;
    // An import with no counted outcome shows nothing; a simulation always shows its panel, with
    // "Nenhuma linha a importar." when there are no lines.
    if (contagem.vazia() && !simulacao) {
        m_frameResumo->hide();
        return;
    }
    m_frameResumo->setTitle(simulacao ? QStringLiteral("Resultado da simulação") : QStringLiteral("Resultado da importação"));
    m_lblResumoAviso->setVisible(simulacao);
    // The simulation notice is put on one line.
    m_lblResumoAviso->setText(TextoSimulacao().replace(u'\n', u' '));
    QStringList linhas = contagem.linhasResumo(simulacao);
    if (linhas.isEmpty())
        linhas << QStringLiteral("Nenhuma linha a importar.");
    m_lblResumo->setText(linhas.join(u'\n'));
    // The dismissed grid is rebuilt from scratch for each run.
    m_gradeDesativados->setRowCount(0);
    for (const ConveniadoDesativado& c : contagem.desativados) {
        const int linha = m_gradeDesativados->rowCount();
        m_gradeDesativados->insertRow(linha);
        m_gradeDesativados->setItem(linha, 0, new QTableWidgetItem(QString::number(c.codigo)));
        m_gradeDesativados->setItem(linha, 1, new QTableWidgetItem(c.matricula));
        m_gradeDesativados->setItem(linha, 2, new QTableWidgetItem(c.nome));
    }
    const bool comDesativados = !contagem.desativados.isEmpty();
    m_lblDesativados->setText(simulacao ? QStringLiteral("Conveniados que seriam desativados")
                                        : QStringLiteral("Conveniados desativados"));
    m_lblDesativados->setVisible(comDesativados);
    m_gradeDesativados->setVisible(comDesativados);
    // Placed before and after showing, as the inconsistency panel is.
    posicionarPainelResumo();
    m_frameResumo->show();
    m_frameResumo->raise();
    posicionarPainelResumo();
}

void FRM_IMP_CONVENIADO::posicionarPainelResumo()
{
    // Over the main panel, like the inconsistency panel.
    const QRect principal = m_painelPrincipal->geometry();
    m_frameResumo->setGeometry(principal.x(), 2, principal.width(), principal.bottom() - 2);
    // The last column stretches, so only code and matricula get fixed widths (100 pixels each).
    m_gradeDesativados->setColumnWidth(0, 1500 / 15);
    m_gradeDesativados->setColumnWidth(1, 1500 / 15);
}

void FRM_IMP_CONVENIADO::fecharResumo()
{
    m_frameResumo->hide();
}

void FRM_IMP_CONVENIADO::resizeEvent(QResizeEvent* evento)
{
    QMainWindow::resizeEvent(evento);
    // The overlay panels are in no layout, so they follow the main panel by hand after the base
    // class has resized the contents.
    if (m_frame4 && m_frame4->isVisible())
        posicionarPainelInconsistencia();
    if (m_frameResumo && m_frameResumo->isVisible())
        posicionarPainelResumo();
}
