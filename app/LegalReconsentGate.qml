import QtQuick
import Vesk.Legal as Legal

// The root's home while the account must accept documents again.
Legal.LegalReconsentGate {
}
