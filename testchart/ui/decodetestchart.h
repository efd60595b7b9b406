/*
 * Declares the test chart page, a QWidget with one public slot for nearly every control, private
 * helpers that build and wire the form, and a pointer for each control it touches. Every pointer
 * starts null, so none can be used before it is assigned. The slot signatures show what each
 * control hands over: an int value, a string, the button that was chosen, or nothing for clicks
 * and checkbox toggles. A colour-picking helper takes a colour member by reference together with
 * its button, so many colour buttons can share one routine.
 */
#pragma once

#include <QColor>
#include <QWidget>

// Forward declarations are enough because the class holds only pointers to these types; any file
// that dereferences them must include their headers.
class PriviewWidget;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QRollScene;
class QScrollArea;
class QSlider;
class QSpinBox;
class QToolButton;

// The page "测试图": the controls on the left write the renderer's members,
// the preview on the right shows the chart, and the chart is saved as a picture.
class DecodeTestChart : public QWidget
{
    Q_OBJECT
public:
    // Qt deletes the page together with its parent when a parent is given.
    explicit DecodeTestChart(QWidget *parent = nullptr);

    // The file name a save proposes: mode name and resolution.
    QString proposedFileName() const;
    // Appends ".png" unless the name ends in one of the offered suffixes.
    static QString withImageSuffix(const QString &path);

public slots:
    // Several slots below take an int named text; those signatures fit int-valued signals such as
    // a spin box's valueChanged(int).
    void OnNumberShowed();
    void OnNumberSize(int text);
    void OnNumberColorClicked();
    void OnPixWidthAndHeight(int text);
    // Takes the button that was chosen, the same argument QButtonGroup's
    // buttonClicked(QAbstractButton*) signal passes.
    void OnShowModeChanged(QAbstractButton *btn);
    void OnBackgroundColorOddClicked();
    void OnBackgroundColorEvenClicked();
    void OnBackgroundColorNormalClicked();
    void OnBoardWidth(int text);
    void OnBoderColorClicked();
    void OnColumnRowChanged(int text);
    void OnColumnRowColorClicked();
    void OnIsColRowVisible();
    void OnImportLogoClicked();
    void OnLogoXChanged(int x);
    void OnLogoYChanged(int y);
    void OnLogoScaleChanged(int scale);
    void onLogoTransChanged(int alpha);
    void OnCircleRadiusChanged(int text);
    void OnCircleBorderPixChanged(int text);
    void OnCircleColorClicked();
    void OnIsCircleVisible();
    void OnDiagonalWidthChanged(int wid);
    void OnDiagonalColorClicked();
    void OnIsDiagnoalVisible();
    void OnLogoModeChanged(int mode);
    void OnCustomNameChanged(const QString &text);
    void OnCustomSizeChanged(int text);
    void OnCustomColorClicked();
    void OnIsUseLumpMode();
    void OnIsHideLogo();
    void OnLetterLogoChanged(const QString &text);
    void OnNumberSizeChanged(int size);
    void OnLetterColorClicked();
    void OnNumberModeChanged(int index);
    void OnIsHideScreen();
    void OnIsHideBoxNum();
    void OnScreenSizeChanged(int size);
    void OnScreenColorClicked();
    void OnBrightnessChanged(int val);
    void OnGradientColAdd();
    // The index and colour arrive by value, so they stay valid even if the sender drops its own
    // entry.
    void onGradientColRemoved(int index, QColor col);
    // Takes the starting colour by value and returns a colour; declared under public slots, so it
    // can also be called through Qt's meta-object system.
    QColor GetColor(QColor oriColor);
    void Update();
    void OnProduceSaveClicked();
    void onSigIsLogin(bool login);

protected:
    // Qt calls this on every show, including after a hide, so any one-time work done here needs a
    // guard that outlives the first call.
    void showEvent(QShowEvent *event) override;

private:
    void buildForm();
    QWidget *buildModeArea();
    QWidget *buildGeometryGrid();
    QWidget *buildLogoArea();
    QWidget *buildTextRows();
    void init();
    void initModeButtons();
    void loadModePictures();
    void connectControls();
    // One routine serves every colour button, because the caller passes the field to change by
    // reference along with the button that edits it.
    void pickColour(QColor &member, QToolButton *button);
    void requestPreview();

    QScrollArea *m_controls = nullptr;
    PriviewWidget *widget_Priview = nullptr;
    QButtonGroup *m_modeGroup = nullptr;
    // Starts false on every new page; a bool that can record whether the mode pictures were
    // already loaded.
    bool m_modePicturesLoaded = false;
    QLabel *label_ColorBar = nullptr;
    QLabel *label_Gradient = nullptr;
    QLabel *label_CheckerBoard = nullptr;
    QRadioButton *radioColorBar = nullptr;
    QRadioButton *radioGradient = nullptr;
    QRadioButton *radioCheckerBoard = nullptr;
    QWidget *widget = nullptr;
    QWidget *widget_mode = nullptr;
    QWidget *widget_CheckerBoard = nullptr;
    QWidget *widget_Gradient = nullptr;
    QWidget *widget_Logo = nullptr;
    QWidget *widget_3 = nullptr;
    QSlider *horizontalSlider_Brightness = nullptr;
    QLabel *label_22 = nullptr;
    QToolButton *toolButton_BackgroundColOdd = nullptr;
    QToolButton *toolButton_BackgroundColEven = nullptr;
    QRollScene *frameGradients = nullptr;
    QToolButton *toolButton_addCol = nullptr;
    QSpinBox *spinBox_PixWidth = nullptr;
    QSpinBox *spinBox_PixHeight = nullptr;
    QCheckBox *checkBox_ColRowVisible = nullptr;
    QSpinBox *spinBox_Column = nullptr;
    QSpinBox *spinBox_Row = nullptr;
    QToolButton *toolButton_ColRowCol = nullptr;
    QCheckBox *checkBox_NumberYes = nullptr;
    QComboBox *comboBoxNumberMode = nullptr;
    QSpinBox *spinBox_NumberSize = nullptr;
    QToolButton *toolButton_NumberCol = nullptr;
    QSpinBox *spinBox_BoderPix = nullptr;
    QToolButton *toolButton_BoderCol = nullptr;
    QCheckBox *checkBox_CircleVisible = nullptr;
    QSpinBox *spinBox_Radius = nullptr;
    QSpinBox *spinBox_OutlinePix = nullptr;
    QToolButton *toolButton_CircleCol = nullptr;
    QCheckBox *checkBox_diagonalVisible = nullptr;
    QSpinBox *spinBox_diagonal = nullptr;
    QToolButton *toolButton_diagonalCol = nullptr;
    QCheckBox *checkBox_LogoHide = nullptr;
    QComboBox *comboBox_LogoMode = nullptr;
    QToolButton *toolButton_ImportLogo = nullptr;
    QSpinBox *spinBox_LogoScale = nullptr;
    QSpinBox *spinBoxLogoA = nullptr;
    QSpinBox *spinBox_LogoX = nullptr;
    QSpinBox *spinBox_LogoY = nullptr;
    QLineEdit *lineEdit_LogoLetter = nullptr;
    QSpinBox *spinBox_LetterSize = nullptr;
    QToolButton *toolButton_LetterCol = nullptr;
    QLineEdit *lineEdit_curName = nullptr;
    QSpinBox *spinBox_curSize = nullptr;
    QToolButton *toolButton_CurCol = nullptr;
    QCheckBox *checkBox_HideScreen = nullptr;
    QCheckBox *checkBox_BoxNum = nullptr;
    QSpinBox *spinBox_ScreenSize = nullptr;
    QToolButton *toolButton_ScreenCol = nullptr;
    QToolButton *toolButton_Produce = nullptr;
};
