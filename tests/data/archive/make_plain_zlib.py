# Writes plain_zlib.tvl: an archive whose members are each one zlib.compress() stream at
# level 9, as any zlib writer makes them. Run from this folder: python3 make_plain_zlib.py
import struct
import zlib

members = [
    ('Contract.dbf', b''.join(b'%6d CONTRACT CONCESIUNE\r\n' % i for i in range(2000))),
    ('TVLO.set', b'[CONTOR]\r\nIDCON=7\r\n'),
    ('\u0162ar\u0103.txt', b'x'),
]
with open('plain_zlib.tvl', 'wb') as out:
    out.write(struct.pack('<i', len(members)))
    for name, content in members:
        encoded = name.encode('cp1250')
        out.write(struct.pack('<i', len(encoded)) + encoded)
        out.write(struct.pack('<i', len(content)) + zlib.compress(content, 9))
