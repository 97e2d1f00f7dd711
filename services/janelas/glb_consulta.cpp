/*
 * Implements the generic search window: a field list, a text or date-range criterion, a result
 * grid and, for multi-pick searches, a list of chosen rows below a shorter grid.
 * InicializaVariaveis_Pesq stores the caller's parameters, fills the field list from
 * Pesquisa().CamposPesq and sizes the grid by Tp_Cons. pesquisar builds a condition, runs
 * ExecutarPesquisa and copies Global().RsConsulta into the grid. A row picked by double click or
 * Enter becomes the return values at once when Tp_Cons is 0; otherwise it joins the list, which
 * confirmar copies into Pesquisa().ItensSelecionados. Every reject before confirmar calls
 * itensNenhum, and keys reach teclaEspecial through TratadorTeclas.
 */
#include "services/janelas/glb_consulta.h"

#include "db/estado.h"
#include "db/operador.h"
#include "db/sql.h"
#include "shell/convencoes.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

namespace {
// Design sizes are in twips. px divides by 15 and truncates, so px(9195) = 613, px(4095) = 273 and
// px(90) = 6.
constexpr int TwipsPorPixel = 15;
int px(int twips)
{
    return twips / TwipsPorPixel;
}

// Positions of the search button for the text and the date panels.
constexpr int CmdPesqTexto = 8310;
// In pixels these are 554 and 338. escolherCampo moves CMD_PESQ between them as it swaps the
// panels.
constexpr int CmdPesqData = 5070;
// Grid heights in twips: 273 px when only one row is picked (Tp_Cons 0), and 137 px when the
// chosen-item list shares the space below.
constexpr int AlturaGradeSimples = 4095;
constexpr int AlturaGradeLista = 2055;

const char* const EstiloCabecalho = "QHeaderView::section { background-color: rgb(192,192,192); color: black;"
                                    " border: 1px solid rgb(128,128,128); padding: 1px 3px; }";
} // namespace

GLB_CONSULTA::GLB_CONSULTA(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("GLB_CONSULTA"));
    setWindowTitle(QStringLiteral("Consulta"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(625, 390);

    // Every control sits on this frame, so disabling it in pesquisar locks the whole window at
    // once.
    m_painelExterno = new QFrame(this);
    m_painelExterno->setObjectName(QStringLiteral("painelExterno"));
    m_painelExterno->setFrameShape(QFrame::StyledPanel);
    m_painelExterno->setGeometry(0, 0, width(), height());

    m_progresso = new QProgressBar(m_painelExterno);
    m_progresso->setObjectName(QStringLiteral("ProgressBar1"));
    m_progresso->setGeometry(2, 2, width() - 4, 9);
    m_progresso->setTextVisible(false);
    // A 0..1 range keeps the bar empty; a 0..0 range would turn it into a busy indicator.
    m_progresso->setRange(0, 1);
    m_progresso->setValue(0);

    auto* rotuloCampos = new QLabel(QStringLiteral("Pesquisar/Ordenar por:"), m_painelExterno);
    rotuloCampos->setGeometry(px(90), 18, 160, 18);

    m_cboCampos = new QComboBox(m_painelExterno);
    m_cboCampos->setObjectName(QStringLiteral("CBO_CAMPOS"));
    m_cboCampos->setGeometry(px(90), px(630), px(2355), 22);

    m_painelTexto = new QWidget(m_painelExterno);
    m_painelTexto->setObjectName(QStringLiteral("painelTexto"));
    // The text and date panels share this spot. escolherCampo keeps only one of them visible.
    m_painelTexto->setGeometry(172, 16, px(5655), 50);
    m_lblCampoPesq = new QLabel(m_painelTexto);
    m_lblCampoPesq->setObjectName(QStringLiteral("LBL_CAMPO_PESQ"));
    m_lblCampoPesq->setGeometry(0, 2, 250, 18);
    m_cheIniciado = new QCheckBox(QStringLiteral("Iniciando com"), m_painelTexto);
    m_cheIniciado->setObjectName(QStringLiteral("CHE_INICIADO"));
    // The checkbox is right-aligned inside the 377-px panel, at x = 377 - 112 = 265.
    m_cheIniciado->setGeometry(px(5655) - 112, 0, 112, 22);
    m_cheIniciado->setChecked(true);
    m_txtProcura = new QLineEdit(m_painelTexto);
    m_txtProcura->setObjectName(QStringLiteral("txt_Procura"));
    m_txtProcura->setGeometry(0, 26, px(5655), 22);

    m_painelData = new QWidget(m_painelExterno);
    m_painelData->setObjectName(QStringLiteral("painelData"));
    // Width 338 - 172 - 4 = 162, so the panel ends just before the search button's date position.
    m_painelData->setGeometry(172, 16, px(CmdPesqData) - 172 - 4, 50);
    const auto campoData = [&](const char* nome, const QString& rotulo, int x) {
        auto* l = new QLabel(rotulo, m_painelData);
        l->setGeometry(x, 2, 80, 18);
        auto* e = new QLineEdit(m_painelData);
        e->setObjectName(QString::fromLatin1(nome));
        // Only digits fit the dd/mm/yyyy slots, and empty positions show as '_'.
        e->setInputMask(QStringLiteral("99/99/9999;_"));
        e->setToolTip(QStringLiteral("Informe a data de emissão do título"));
        e->setGeometry(x, 26, 78, 22);
        return e;
    };
    m_mskDt1 = campoData("MSK_DT1", QStringLiteral("Data Inicial"), 0);
    m_mskDt2 = campoData("MSK_DT2", QStringLiteral("Data Final"), 84);
    m_painelData->hide();

    m_cmdPesq = new QPushButton(QStringLiteral("&Pesquisa"), m_painelExterno);
    m_cmdPesq->setObjectName(QStringLiteral("CMD_PESQ"));
    m_cmdPesq->setGeometry(px(CmdPesqTexto), 36, px(975), px(465));
    // With auto-default off, Enter in a field is not taken as a button click. Enter is handled by
    // teclaEspecial instead.
    m_cmdPesq->setAutoDefault(false);
    m_cmdPesq->setStyleSheet(QStringLiteral("QPushButton { background-color: rgb(255,255,192); border: 1px solid rgb(128,128,128); }"
                                            "QPushButton:focus { border: 1px solid black; }"
                                            "QPushButton:pressed { background-color: rgb(230,230,160); }"));

    m_grid1 = new QTableWidget(m_painelExterno);
    m_grid1->setObjectName(QStringLiteral("Grid1"));
    m_grid1->setGeometry(px(90), px(1020), px(9195), px(AlturaGradeSimples));
    // The grid is read-only and selects one cell at a time. Picking a row goes through
    // escolherLinha.
    m_grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid1->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid1->verticalHeader()->hide();
    m_grid1->verticalHeader()->setDefaultSectionSize(18);
    m_grid1->horizontalHeader()->setStyleSheet(QString::fromLatin1(EstiloCabecalho));
    m_grid1->horizontalHeader()->setHighlightSections(false);
    m_grid1->setGridStyle(Qt::SolidLine);
    m_grid1->setWordWrap(false);

    m_framAviso = new QFrame(m_painelExterno);
    m_framAviso->setObjectName(QStringLiteral("FRAM_AVISO"));
    m_framAviso->setFrameShape(QFrame::Box);
    m_framAviso->setLineWidth(2);
    m_framAviso->setAutoFillBackground(true);
    // Centred over the grid: x = 6 + (613 - 320) / 2 = 152, y = 68 + 100 = 168.
    m_framAviso->setGeometry(px(90) + (px(9195) - 320) / 2, px(1020) + 100, 320, 60);
    auto* aviso = new QLabel(QStringLiteral("Critério Solicitado não encontrado!"), m_framAviso);
    aviso->setObjectName(QStringLiteral("lblAviso"));
    aviso->setAlignment(Qt::AlignCenter);
    aviso->setGeometry(4, 4, 312, 52);
    QFont negrito = aviso->font();
    negrito.setBold(true);
    aviso->setFont(negrito);
    aviso->setStyleSheet(QStringLiteral("color: rgb(192,0,0);"));
    m_framAviso->hide();

    m_frame3 = new QFrame(m_painelExterno);
    m_frame3->setObjectName(QStringLiteral("Frame3"));
    // Placed under the short grid: y = 68 + 137 + 4 = 209 and height = 273 - 137 - 4 = 132. Grid
    // and list together fill the tall grid's space.
    m_frame3->setGeometry(px(90), px(1020) + px(AlturaGradeLista) + 4, px(9195), px(AlturaGradeSimples) - px(AlturaGradeLista) - 4);
    m_listView1 = new QTreeWidget(m_frame3);
    m_listView1->setObjectName(QStringLiteral("ListView1"));
    m_listView1->setRootIsDecorated(false);
    m_listView1->setColumnCount(2);
    // The list is 613 - 140 = 473 px wide. The four buttons stand in a 134-px column to its right,
    // 33 px apart.
    m_listView1->setGeometry(0, 0, m_frame3->width() - 140, m_frame3->height());
    m_listView1->header()->setStyleSheet(QString::fromLatin1(EstiloCabecalho));
    const auto botaoLista = [&](const char* nome, const QString& texto, int ordem) {
        auto* b = new QPushButton(texto, m_frame3);
        b->setObjectName(QString::fromLatin1(nome));
        b->setGeometry(m_frame3->width() - 134, ordem * 33, 134, 29);
        b->setAutoDefault(false);
        return b;
    };
    auto* desmarcaTodos = botaoLista("CMD_DESMARCATODOS", QStringLiteral("Desmarca &Todos"), 0);
    auto* desmarcaItem = botaoLista("CMD_DESMARCAITEM", QStringLiteral("D&esmarca Item"), 1);
    auto* confirma = botaoLista("CMD_CONFIRMA", QStringLiteral("&Confirma"), 2);
    auto* cancela = botaoLista("CMD_CANCELA", QStringLiteral("Ca&ncela"), 3);
    m_frame3->hide();

    m_lblQtReg = new QLabel(m_painelExterno);
    m_lblQtReg->setObjectName(QStringLiteral("LBL_QT_REG"));
    m_lblQtReg->setGeometry(px(90), px(1020) + px(AlturaGradeSimples) + 4, 360, 18);
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::Monospace);
    courier.setBold(true);
    courier.setPointSize(9);
    m_lblQtReg->setFont(courier);

    m_lblTmp = new QLabel(m_painelExterno);
    m_lblTmp->setObjectName(QStringLiteral("LBL_TMP"));
    m_lblTmp->setToolTip(QStringLiteral("Tempo de processamento"));
    m_lblTmp->setGeometry(px(90) + px(9195) - 200, px(1020) + px(AlturaGradeSimples) + 4, 200, 18);
    m_lblTmp->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_lblInfEsc = new QLabel(QStringLiteral("Esc para cancelar consulta."), m_painelExterno);
    m_lblInfEsc->setObjectName(QStringLiteral("LBL_INF_ESC"));
    m_lblInfEsc->setGeometry(px(90), px(1020) + px(AlturaGradeSimples) + 24, 300, 18);
    m_lblInfEsc->setFont(negrito);
    m_lblInfEsc->hide();

    connect(m_cboCampos, &QComboBox::currentIndexChanged, this, &GLB_CONSULTA::escolherCampo);
    connect(m_cmdPesq, &QPushButton::clicked, this, &GLB_CONSULTA::pesquisar);
    connect(m_grid1, &QTableWidget::cellDoubleClicked, this, [this](int linha, int) { escolherLinha(linha); });
    // The clicked item is remembered for desmarcarItem. Every path that clears the list also
    // resets this pointer, because clear deletes the items.
    connect(m_listView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { m_itemLembrado = item; });
    connect(desmarcaTodos, &QPushButton::clicked, this, &GLB_CONSULTA::desmarcarTodos);
    connect(desmarcaItem, &QPushButton::clicked, this, &GLB_CONSULTA::desmarcarItem);
    connect(confirma, &QPushButton::clicked, this, &GLB_CONSULTA::confirmar);
    connect(cancela, &QPushButton::clicked, this, &GLB_CONSULTA::cancelarLista);

    // The window sees every key: capitals everywhere, Enter as Tab outside
    // the grid, and the keys of its own table first.
    m_teclas = new TratadorTeclas(this);
    m_teclas->excluirDaPrevisao(m_grid1);
    m_teclas->marcarAoFocar(m_mskDt1);
    m_teclas->marcarAoFocar(m_mskDt2);
    m_teclas->marcarAoFocar(m_txtProcura);
    // teclaEspecial returns true for the keys it consumes.
    m_teclas->definirEspecial([this](QWidget* c, QKeyEvent* e) { return teclaEspecial(c, e); });

    setTabOrder(m_cboCampos, m_txtProcura);
    setTabOrder(m_txtProcura, m_cheIniciado);
    setTabOrder(m_cheIniciado, m_mskDt1);
    setTabOrder(m_mskDt1, m_mskDt2);
    setTabOrder(m_mskDt2, m_cmdPesq);
    setTabOrder(m_cmdPesq, m_grid1);

    // Load: nothing chosen yet.
    Pesquisa().limparRetornos();
    CentralizaForm(this);
}

// Must run before the window is shown. It relies on Pesquisa().CamposPesq being filled already.
void GLB_CONSULTA::InicializaVariaveis_Pesq(const QString& Cab_Frm, const QString& CAB_GRID, const QString& Col_Ret1,
                                            const QString& Col_Ret2, const QString& Campos, const QString& Criterio,
                                            qint16 Tp_Cons, const QString& Tabelas)
{
    {
        // Clearing the combo emits currentIndexChanged. The blocker keeps escolherCampo from
        // running mid-reset.
        const QSignalBlocker bloqueio(m_cboCampos);
        m_cboCampos->clear();
    }
    m_parametros.Cab_Frm = Cab_Frm;
    m_parametros.Cabecalho = CAB_GRID;
    m_parametros.Col1 = Col_Ret1;
    m_parametros.Col2 = Col_Ret2;
    m_parametros.Campos_Grid = Campos;
    m_parametros.Campo_Filtro = Criterio;
    m_parametros.Tp_Cons = Tp_Cons;
    m_parametros.Tabela_Grid = Tabelas;
    setWindowTitle(Cab_Frm);

    {
        const QSignalBlocker bloqueio(m_cboCampos);
        // Fields with a blank caption are left out of the combo.
        for (const CampoPesquisa& campo : Pesquisa().CamposPesq)
            if (!campo.legenda.trimmed().isEmpty())
                m_cboCampos->addItem(campo.legenda);
    }
    if (m_cboCampos->count() > 0) {
        m_cboCampos->setCurrentIndex(0);
        // The first addItem already made index 0 current while signals were blocked.
        // setCurrentIndex(0) therefore emits nothing, and escolherCampo must be called by hand to
        // show the right panel and caption.
        escolherCampo(0);
    }

    // Tp_Cons 0 means a single pick with a tall grid. Any other value shows the list frame for
    // several picks.
    if (Tp_Cons == 0) {
        m_grid1->setFixedHeight(px(AlturaGradeSimples));
        m_frame3->hide();
    } else {
        m_grid1->setFixedHeight(px(AlturaGradeLista));
        m_frame3->show();
    }
    prepararGrade();
}

void GLB_CONSULTA::definirColunas()
{
    m_colunas = DefinicaoColunas(m_parametros.Cabecalho);
    m_grid1->clear();
    m_grid1->setRowCount(0);
    m_grid1->setColumnCount(int(m_colunas.size()));
    QStringList legendas;
    const int largura = m_grid1->fontMetrics().averageCharWidth();
    for (int i = 0; i < m_colunas.size(); ++i) {
        legendas << m_colunas[i].legenda;
        // Width is the layout's character count times the font's average character width plus 8.
        // For example, 10 characters at 7 px give 78 px.
        m_grid1->setColumnWidth(i, m_colunas[i].largura * largura + 8);
    }
    m_grid1->setHorizontalHeaderLabels(legendas);
    // With zero rows, escolherLinha refuses any row until a search fills the grid again.
    m_linhasResultado = 0;
}

void GLB_CONSULTA::prepararGrade()
{
    definirColunas();
    m_listView1->clear();
    m_itemLembrado = nullptr;
    // value() gives a default ColunaGrade when the layout has fewer than two columns, leaving that
    // header blank.
    m_listView1->setHeaderLabels({m_colunas.value(0).legenda, m_colunas.value(1).legenda});
    m_listView1->setColumnWidth(0, px(900));
    m_listView1->setColumnWidth(1, px(5010));
    m_framAviso->hide();
    m_lblQtReg->clear();
    m_lblTmp->clear();
    // Also drops items confirmed by an earlier use of the window.
    Pesquisa().ItensSelecionados.clear();
}

void GLB_CONSULTA::showEvent(QShowEvent* evento)
{
    QDialog::showEvent(evento);
    // m_ativado limits this to the first show. Later shows keep the grid and labels as they are.
    if (m_ativado)
        return;
    m_ativado = true;
    definirColunas();
    m_lblInfEsc->hide();
    m_lblQtReg->clear();
    m_lblTmp->clear();
    CentralizaForm(this);
}

void GLB_CONSULTA::escolherCampo(int indice)
{
    // Guards the -1 index that an empty combo reports, and any index past CamposPesq.
    if (indice < 0 || indice >= int(Pesquisa().CamposPesq.size()))
        return;
    const CampoPesquisa& campo = Pesquisa().CamposPesq[size_t(indice)];
    m_lblCampoPesq->setText(m_cboCampos->itemText(indice));
    const bool entre = EhOperadorEntre(campo.operador);
    m_painelData->setVisible(entre);
    m_painelTexto->setVisible(!entre);
    // Only x changes; the button keeps its y.
    m_cmdPesq->move(px(entre ? CmdPesqData : CmdPesqTexto), m_cmdPesq->y());
}

bool GLB_CONSULTA::painelDataVisivel() const
{
    // isHidden depends only on escolherCampo's setVisible. It is right even before the dialog is
    // on screen, when isVisible would be false for both panels.
    return !m_painelData->isHidden();
}

void GLB_CONSULTA::focarCampoPesquisa()
{
    FocaControle(painelDataVisivel() ? m_mskDt1 : m_txtProcura);
}

void GLB_CONSULTA::pesquisar()
{
    m_progresso->setValue(0);
    m_lblInfEsc->show();
    MouseOcupado();
    // Events are processed so the Esc hint and the busy cursor are painted before the panel is
    // disabled.
    ProcessarEventos();
    m_painelExterno->setEnabled(false);

    // liberar undoes these three steps. Each exit of pesquisar calls it.
    const auto liberar = [this] {
        m_painelExterno->setEnabled(true);
        m_lblInfEsc->hide();
        MouseNormal();
    };

    const int indice = m_cboCampos->currentIndex();
    if (indice < 0) {
        liberar();
        return;
    }
    const CampoPesquisa campo = Pesquisa().CamposPesq[size_t(indice)];

    QString digitos;
    // The date panel needs no emptiness check here; its two masked texts go to the condition as
    // they are.
    if (!painelDataVisivel()) {
        // Blanks are a search like any other text (names with a blank in
        // them); only nothing at all is refused.
        if (m_txtProcura->text().isEmpty()) {
            MsgInconsistencia(QStringLiteral("Informe valores para pesquisa!"));
            liberar();
            FocaControle(m_txtProcura);
            return;
        }
        // When the text is recognised as a document, the field is rewritten and its digits go to
        // the condition. Otherwise digitos stays empty.
        const DocumentoDigitado documento = ReescreverDocumento(m_txtProcura->text());
        if (documento.ativo) {
            m_txtProcura->setText(documento.texto);
            digitos = documento.digitos;
        }
    }

    // The text and date values are both passed, whichever panel is shown.
    const CondicaoPesquisa condicao = MontarCondicaoPesquisa(campo, m_txtProcura->text(), m_cheIniciado->isChecked(), digitos,
                                                             m_mskDt1->text(), m_mskDt2->text(), m_parametros.Campo_Filtro);
    // Server times taken before and after the search feed the LBL_TMP text.
    const QTime inicio = HoraServidor();

    if (ExecutarPesquisa(m_parametros, condicao)) {
        const Registros& rs = Global().RsConsulta;
        const int colunas = rs.quantidadeCampos();
        const int linhas = rs.contagem();
        // qMax keeps the range at least 0..1 when there are no rows, so the bar never becomes a
        // busy indicator.
        m_progresso->setRange(0, qMax(linhas, 1));
        m_progresso->setValue(0);
        m_grid1->clear();
        // The column count comes from the record set, not from the layout. Alignment is read from
        // the layout by position and falls back to left past its end.
        m_grid1->setColumnCount(colunas);
        m_grid1->setRowCount(linhas);
        for (int l = 0; l < linhas; ++l) {
            const QStringList celulas = CelulasLinha(rs, l);
            for (int c = 0; c < colunas; ++c) {
                auto* item = new QTableWidgetItem(celulas.value(c));
                const auto alinhamento = m_colunas.value(c).alinhamento;
                item->setTextAlignment(Qt::AlignVCenter
                                       | (alinhamento == AlinhamentoColuna::Direita ? Qt::AlignRight : Qt::AlignLeft));
                m_grid1->setItem(l, c, item);
            }
        }
        // The layout's captions replace the database's field names.
        QStringList cabecalho = TextoCabecalhoGrade(m_parametros.Cabecalho).split(u'\t');
        // Captions are padded or cut to the field count. With 3 captions and 5 fields, two blank
        // captions are added; with 6 captions and 4 fields, the last two are dropped.
        while (cabecalho.size() < colunas)
            cabecalho << QString();
        cabecalho = cabecalho.mid(0, colunas);
        m_grid1->setHorizontalHeaderLabels(cabecalho);
        // escolherLinha accepts only rows below this count.
        m_linhasResultado = linhas;
        m_progresso->setValue(0);
        m_painelExterno->setEnabled(true);
        m_grid1->setFocus();
        m_lblQtReg->setText(TextoQuantidadeRegistros(linhas));
    } else {
        semResultado();
    }

    const QTime fim = HoraServidor();
    m_lblTmp->setText(TextoTempoProcesso(inicio, fim));
    // Starts the keyboard on the first cell only when rows exist.
    if (m_linhasResultado > 0)
        m_grid1->setCurrentCell(0, 0);
    liberar();
}

void GLB_CONSULTA::semResultado()
{
    // Shows the not-found notice for one second, then returns the operator to the search field.
    Operador().bip();
    m_linhasResultado = 0;
    m_grid1->clearContents();
    // One empty row stays visible. Because m_linhasResultado is 0, escolherLinha ignores it.
    m_grid1->setRowCount(1);
    m_framAviso->show();
    // raise puts the notice above the grid, which is created later and would otherwise cover it.
    m_framAviso->raise();
    Aguarda(1.0);
    m_framAviso->hide();
    m_painelExterno->setEnabled(true);
    focarCampoPesquisa();
}

void GLB_CONSULTA::escolherLinha(int linha)
{
    // Out-of-range rows are ignored, including the empty row that semResultado leaves.
    if (linha < 0 || linha >= m_linhasResultado)
        return;
    QStringList celulas;
    for (int c = 0; c < m_grid1->columnCount(); ++c) {
        const QTableWidgetItem* item = m_grid1->item(linha, c);
        // Cells without an item count as empty strings.
        celulas << (item ? item->text() : QString());
    }
    if (m_parametros.Tp_Cons == 0) {
        // Single pick: the row's values become the return values chosen by Col1/Col2, and the
        // window closes accepted.
        DefinirRetornosLinha(celulas, m_parametros.Col1, m_parametros.Col2);
        accept();
        return;
    }
    for (int i = 0; i < m_listView1->topLevelItemCount(); ++i) {
        // Duplicates are found by exact text of the first column only.
        if (m_listView1->topLevelItem(i)->text(0) == celulas.value(0)) {
            MsgAdvertencia(QStringLiteral("Item já informado na lista!"));
            return;
        }
    }
    new QTreeWidgetItem(m_listView1, {celulas.value(0), celulas.value(1)});
    m_grid1->setFocus();
}

void GLB_CONSULTA::desmarcarItem()
{
    if (!m_itemLembrado) {
        MsgAdvertencia(QStringLiteral("Escolha um item para ser removido!"));
        return;
    }
    // Deleting a QTreeWidgetItem also removes it from its tree.
    delete m_itemLembrado;
    m_itemLembrado = nullptr;
}

void GLB_CONSULTA::desmarcarTodos()
{
    m_listView1->clear();
    m_itemLembrado = nullptr;
}

void GLB_CONSULTA::confirmar()
{
    EstadoPesquisa& p = Pesquisa();
    if (m_listView1->topLevelItemCount() == 0) {
        p.itensNenhum();
    } else {
        // Entry 0 is a blank pair, followed by one trimmed pair per list row. Two rows in the list
        // give three entries.
        p.ItensSelecionados = {QStringList{QString(), QString()}};
        for (int i = 0; i < m_listView1->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = m_listView1->topLevelItem(i);
            p.ItensSelecionados << QStringList{item->text(0).trimmed(), item->text(1).trimmed()};
        }
    }
    // m_confirmado keeps reject from wiping the items just stored.
    m_confirmado = true;
    accept();
}

void GLB_CONSULTA::cancelarLista()
{
    reject();
}

void GLB_CONSULTA::reject()
{
    // Cancela, the close button and Esc on the field list all end here. Each of them clears the
    // items unless confirmar ran first.
    if (!m_confirmado)
        Pesquisa().itensNenhum();
    QDialog::reject();
}

void GLB_CONSULTA::keyPressEvent(QKeyEvent* evento)
{
    // Esc closes the window only from the field list (its key table).
    if (evento->key() == Qt::Key_Escape) {
        // Esc is swallowed so QDialog does not reject on its own. Only teclaEspecial, from the
        // field list, closes the window with Esc.
        evento->accept();
        return;
    }
    QDialog::keyPressEvent(evento);
}

bool GLB_CONSULTA::teclaEspecial(QWidget* controle, QKeyEvent* evento)
{
    const int tecla = evento->key();
    const bool enter = tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
    const bool esc = tecla == Qt::Key_Escape;

    if (controle == m_txtProcura) {
        if (enter) {
            // The three-letter minimum applies only to Enter. CMD_PESQ calls pesquisar directly,
            // and pesquisar refuses only an empty field.
            if (m_txtProcura->text().trimmed().size() < 3) {
                MsgInformacao(QStringLiteral("Informe no mínimo 3 letras para efetuar pesquisa!"));
                FocaControle(m_txtProcura);
            } else {
                pesquisar();
            }
            return true;
        }
        if (esc) {
            FocaControle(m_cboCampos);
            return true;
        }
        if (evento->text() == u"*") {
            // A '*' is not typed. A synthetic '%' key is sent to the same field in its place.
            QKeyEvent curinga(QEvent::KeyPress, Qt::Key_Percent, evento->modifiers(), QStringLiteral("%"));
            QCoreApplication::sendEvent(m_txtProcura, &curinga);
            return true;
        }
        return false;
    }
    // Esc walks back one step at a time: date or text field to the field list, second date to the
    // first, grid to the last criterion field.
    if (controle == m_mskDt1 && esc) {
        FocaControle(m_cboCampos);
        return true;
    }
    if (controle == m_mskDt2) {
        if (enter) {
            pesquisar();
            return true;
        }
        if (esc) {
            FocaControle(m_mskDt1);
            return true;
        }
        return false;
    }
    if (controle == m_grid1) {
        if (enter) {
            // currentRow is -1 when no cell is current, and then Enter does nothing.
            if (m_grid1->currentRow() >= 0)
                escolherLinha(m_grid1->currentRow());
            return true;
        }
        if (esc) {
            FocaControle(painelDataVisivel() ? m_mskDt2 : m_txtProcura);
            return true;
        }
        return false;
    }
    if (controle == m_cboCampos && esc) {
        // Esc on the field list closes the window through reject, so unconfirmed items are
        // cleared.
        reject();
        return true;
    }
    // Unhandled keys go back to TratadorTeclas and the widget.
    return false;
}
