# Writes a minimal Word 97 binary document, as pricing.doc was made: an OLE compound file holding a
# WordDocument stream whose header points at 8-bit text ("\r" ends a paragraph).
#   python3 make-word97-doc.py pricing.doc $'Pricing brief\rThe café provider costs too much.\r'
import struct, sys
SECT = 512
text = sys.argv[2].encode(sys.argv[3] if len(sys.argv) > 3 else 'cp1252')
# WordDocument stream: a 0x400-byte header area, then the text, padded past 4096 bytes so the
# stream lives in ordinary sectors.
fcMin = 0x400
word = bytearray(fcMin)
struct.pack_into('<HH', word, 0, 0xA5EC, 0x00C1)      # wIdent, nFib
struct.pack_into('<H', word, 10, 0x0000)               # flags: not complex, not encrypted
struct.pack_into('<I', word, 24, fcMin)                # fcMin
struct.pack_into('<I', word, 28, fcMin + len(text))    # fcMac
word += text
word += b'\0' * (4608 - len(word))
nword = len(word) // SECT
# Directory: root entry and WordDocument.
def entry(name, typ, start, size, child=0xFFFFFFFF):
    n = (name + '\0').encode('utf-16-le')
    e = bytearray(128)
    e[0:len(n)] = n
    struct.pack_into('<H', e, 64, len(n))
    e[66] = typ; e[67] = 1
    struct.pack_into('<III', e, 68, 0xFFFFFFFF, 0xFFFFFFFF, child)
    struct.pack_into('<II', e, 116, start, size)
    return bytes(e)
directory = entry('Root Entry', 5, 0xFFFFFFFE, 0, child=1) + entry('WordDocument', 2, 0, len(word))
directory += b'\0' * (SECT - len(directory))
# Sectors: 0..nword-1 the stream, then the directory, then the FAT.
dir_sector = nword
fat_sector = nword + 1
fat = [i + 1 for i in range(nword - 1)] + [0xFFFFFFFE, 0xFFFFFFFE, 0xFFFFFFFD]
fat += [0xFFFFFFFF] * (128 - len(fat))
header = bytearray(SECT)
header[0:8] = bytes.fromhex('D0CF11E0A1B11AE1')
struct.pack_into('<HHHHH', header, 24, 0x3E, 3, 0xFFFE, 9, 6)
struct.pack_into('<I', header, 44, 1)              # FAT sectors
struct.pack_into('<I', header, 48, dir_sector)
struct.pack_into('<I', header, 56, 4096)           # mini stream cut-off
struct.pack_into('<III', header, 60, 0xFFFFFFFE, 0, 0xFFFFFFFE)
struct.pack_into('<I', header, 72, 0)
difat = [fat_sector] + [0xFFFFFFFF] * 108
struct.pack_into('<109I', header, 76, *difat)
with open(sys.argv[1], 'wb') as f:
    f.write(header + word + directory + struct.pack('<128I', *fat))
