import QtQuick
import Vesk.Ui
import Vesk.Legal

// A legal document body: one component per block, in the order written.
// Qt Quick has no selection across text items, so each block's text is
// selectable on its own.
Column {
    id: column

    property alias markdown: bodyModel.markdown
    property alias bodyState: bodyModel
    property QtObject navigator: null

    objectName: "legal-markdown-body"

    LegalMarkdownBodyState {
        id: bodyModel
        navigator: column.navigator
    }

    Repeater {
        model: bodyModel.blocks

        delegate: Column {
            id: slot

            required property var modelData
            required property int index

            objectName: "legal-block-" + index + "-" + modelData.kind
            width: column.width

            Item { width: 1; height: slot.modelData.spaceAbove }

            Loader {
                width: slot.width
                sourceComponent: {
                    switch (slot.modelData.kind) {
                    case "heading": return headingBlock
                    case "listItem": return listItemBlock
                    case "quote": return quoteBlock
                    case "rule": return ruleBlock
                    case "table": return tableBlock
                    case "code": return codeBlock
                    default: return paragraphBlock
                    }
                }

                Component {
                    id: headingBlock
                    LegalHeadingBlock { block: slot.modelData; onLinkTap: (target) => bodyModel.open(target) }
                }
                Component {
                    id: paragraphBlock
                    LegalParagraphBlock { block: slot.modelData; onLinkTap: (target) => bodyModel.open(target) }
                }
                Component {
                    id: listItemBlock
                    LegalListItemBlock { block: slot.modelData; onLinkTap: (target) => bodyModel.open(target) }
                }
                Component {
                    id: quoteBlock
                    LegalQuoteBlock { block: slot.modelData; onLinkTap: (target) => bodyModel.open(target) }
                }
                Component {
                    id: ruleBlock
                    TolvaneDivider {}
                }
                Component {
                    id: tableBlock
                    MarkdownTable {
                        header: slot.modelData.header
                        rows: slot.modelData.rows
                        wrapAnywhere: slot.modelData.wrapAnywhere
                        onLinkTap: (target) => bodyModel.open(target)
                    }
                }
                Component {
                    id: codeBlock
                    CodeBlock { text: slot.modelData.text; wrapAnywhere: slot.modelData.wrapAnywhere }
                }
            }

            Item { width: 1; height: slot.modelData.spaceBelow }
        }
    }
}
