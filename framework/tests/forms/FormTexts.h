#pragma once
// Form texts in the mask syntax shared by the forms tests.
#include "framework/forms/StreamWriter.h"

#include <QString>
#include <ostream>

namespace vamo::forms {
// Trees print as their text in test failures.
inline void PrintTo(const StreamObject& o, std::ostream* os) { *os << "\n" << writeStreamText(o).toStdString(); }
} // namespace vamo::forms

namespace vamo::forms::test {

// A cost-centre list: panels, edits, a grid with columns, a page control, string lists, a set, binary data,
// character codes, a long hint that wraps, a timer and a popup menu with items.
inline const char* const kKostenstellenForm = R"(object FKostenstellen: TFKostenstellen
  Left = 192
  Top = 107
  Width = 608
  Height = 420
  Caption = 'Kostenstellen '#228'ndern'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  PixelsPerInch = 96
  TextHeight = 13
  object PA_Oben: TPanel
    Left = 0
    Top = 0
    Width = 600
    Height = 41
    Align = alTop
    BevelOuter = bvNone
    TabOrder = 0
    object LA_KtNr: TLabel
      Left = 8
      Top = 14
      Width = 70
      Height = 13
      Caption = '&Kostenstelle:'
      FocusControl = ED_KtNr
    end
    object ED_KtNr: TEdit
      Left = 80
      Top = 10
      Width = 121
      Height = 21
      Hint = 
        'Die Nummer der Kostenstelle, unter der alle Buchungen dieser Stel' +
        'le gef'#252'hrt werden (#39 und '#39'Anf'#252'hrungszeichen'#39')'
      Anchors = [akLeft, akTop, akRight]
      MaxLength = 10
      ParentShowHint = False
      ShowHint = True
      TabOrder = 0
      Text = 'K'#39'100'
      OnChange = ED_KtNrChange
    end
    object BT_OK: TButton
      Left = 517
      Top = 8
      Width = 75
      Height = 25
      Anchors = [akTop, akRight]
      Caption = 'OK'
      Default = True
      ModalResult = 1
      TabOrder = 1
      OnClick = BT_OKClick
    end
  end
  object PC_Seiten: TPageControl
    Left = 0
    Top = 41
    Width = 600
    Height = 326
    ActivePage = TS_Liste
    Align = alClient
    TabOrder = 1
    object TS_Liste: TTabSheet
      Caption = 'Liste'
      object GR_Liste: TsGrid
        Left = 0
        Top = 0
        Width = 592
        Height = 298
        Align = alClient
        DataSource = DS_Liste
        Options = [dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines]
        TabOrder = 0
        Columns = <
          item
            Expanded = False
            FieldName = 'KTNR'
            Title.Caption = 'Nr.'
            Width = 64
            Visible = True
          end
          item
            Expanded = False
            FieldName = 'BEZEICHNUNG'
            Title.Caption = 'Bezeichnung'
            Width = 250
            Visible = True
          end>
      end
    end
    object TS_Details: TTabSheet
      Caption = 'Details'
      ImageIndex = 1
      object RG_Art: TRadioGroup
        Left = 8
        Top = 8
        Width = 185
        Height = 81
        Caption = 'Art'
        Columns = 2
        ItemIndex = 0
        Items.Strings = (
          'Hauptkostenstelle'
          'Hilfskostenstelle'
          'Vorkostenstelle')
        TabOrder = 0
      end
      object CB_Bereich: TComboBox
        Left = 208
        Top = 8
        Width = 145
        Height = 21
        Style = csDropDownList
        ItemHeight = 13
        ItemIndex = 1
        TabOrder = 1
        Items.Strings = (
          'Fertigung'
          'Verwaltung'
          'Vertrieb')
      end
      object ME_Notiz: TMemo
        Left = 8
        Top = 96
        Width = 345
        Height = 89
        Lines.Strings = (
          'Erste Zeile'
          ''
          'Dritte Zeile mit '#196'rger')
        TabOrder = 2
      end
      object CK_Aktiv: TCheckBox
        Left = 8
        Top = 192
        Width = 97
        Height = 17
        Caption = 'Aktiv'
        Checked = True
        State = cbChecked
        TabOrder = 3
      end
      object IM_Logo: TImage
        Left = 368
        Top = 8
        Width = 16
        Height = 16
        Picture.Data = {
          07544269746D617036030000424D360300000000000036000000280000001000
          0000100000000100180000000000000300000000000000000000000000000000
          00000000}
      end
    end
  end
  object SB_Status: TStatusBar
    Left = 0
    Top = 367
    Width = 600
    Height = 19
    Panels = <
      item
        Width = 80
      end
      item
        Text = 'Bereit'
        Width = 200
      end>
  end
  object DS_Liste: TsDataSourceStub
    Left = 40
    Top = 64
  end
  object TI_Refresh: TTimer
    Enabled = False
    Interval = 5000
    OnTimer = TI_RefreshTimer
    Left = 72
    Top = 64
  end
  object PM_Liste: TPopupMenu
    Left = 104
    Top = 64
    object MI_Neu: TMenuItem
      Caption = '&Neu'
      ShortCut = 16462
      OnClick = MI_NeuClick
    end
    object MI_Trenner: TMenuItem
      Caption = '-'
    end
    object MI_Mehr: TMenuItem
      Caption = 'Mehr'
      object MI_Drucken: TMenuItem
        Caption = 'Drucken'
      end
    end
  end
end
)";

} // namespace vamo::forms::test
