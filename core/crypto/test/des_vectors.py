#!/usr/bin/env python3
"""Reference for the login cipher's golden vectors, written apart from the C++ code.

The block cipher is built here from bit lists, with switches for the three
points where the login cipher departs from textbook DES: bits numbered least
significant first within each byte, substitution-box outputs placed least
significant bit first, and no exchange of the halves before the final
permutation (its reverse direction is the exact mirror of the forward one).
With the switches set to textbook DES the same code must reproduce the
published DES answers, which checks the tables typed below.

Run it to print the vectors that login_cipher_test.cpp keeps:
    python3 core/crypto/test/des_vectors.py
Only the Python standard library is used (hashlib for the proof's MD5, the
gbk codec for code page 936).
"""

import hashlib
import sys

IP = [58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
      62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
      57, 49, 41, 33, 25, 17, 9, 1, 59, 51, 43, 35, 27, 19, 11, 3,
      61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7]
FP = [40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
      38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
      36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
      34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9, 49, 17, 57, 25]
E = [32, 1, 2, 3, 4, 5, 4, 5, 6, 7, 8, 9, 8, 9, 10, 11, 12, 13,
     12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25,
     24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1]
P = [16, 7, 20, 21, 29, 12, 28, 17, 1, 15, 23, 26, 5, 18, 31, 10,
     2, 8, 24, 14, 32, 27, 3, 9, 19, 13, 30, 6, 22, 11, 4, 25]
PC1 = [57, 49, 41, 33, 25, 17, 9, 1, 58, 50, 42, 34, 26, 18,
       10, 2, 59, 51, 43, 35, 27, 19, 11, 3, 60, 52, 44, 36,
       63, 55, 47, 39, 31, 23, 15, 7, 62, 54, 46, 38, 30, 22,
       14, 6, 61, 53, 45, 37, 29, 21, 13, 5, 28, 20, 12, 4]
PC2 = [14, 17, 11, 24, 1, 5, 3, 28, 15, 6, 21, 10,
       23, 19, 12, 4, 26, 8, 16, 7, 27, 20, 13, 2,
       41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
       44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32]
SHIFTS = [1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1]
S = [
    [[14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7],
     [0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8],
     [4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0],
     [15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13]],
    [[15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10],
     [3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5],
     [0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15],
     [13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9]],
    [[10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8],
     [13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1],
     [13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7],
     [1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12]],
    [[7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15],
     [13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9],
     [10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4],
     [3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14]],
    [[2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9],
     [14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6],
     [4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14],
     [11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3]],
    [[12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11],
     [10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8],
     [9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6],
     [4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13]],
    [[4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1],
     [13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6],
     [1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2],
     [6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12]],
    [[13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7],
     [1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2],
     [7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8],
     [2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11]],
]


class Des:
    """One DES flavour: `lsb_first` numbers bits least significant first and
    places box outputs least significant bit first; `swap` exchanges the
    halves before the final permutation (textbook DES)."""

    def __init__(self, key, lsb_first, swap):
        self.lsb_first = lsb_first
        self.swap = swap
        bits = self.to_bits(key)
        cd = [bits[n - 1] for n in PC1]
        c, d = cd[:28], cd[28:]
        self.keys = []
        for s in SHIFTS:
            c, d = c[s:] + c[:s], d[s:] + d[:s]
            self.keys.append([(c + d)[n - 1] for n in PC2])

    def to_bits(self, data):
        order = range(8) if self.lsb_first else range(7, -1, -1)
        return [(byte >> k) & 1 for byte in data for k in order]

    def from_bits(self, bits):
        out = bytearray()
        for i in range(0, 64, 8):
            group = bits[i:i + 8] if self.lsb_first else bits[i:i + 8][::-1]
            out.append(sum(b << k for k, b in enumerate(group)))
        return bytes(out)

    def f(self, r, k):
        x = [a ^ b for a, b in zip([r[n - 1] for n in E], k)]
        out = []
        for box in range(8):
            s = x[6 * box:6 * box + 6]
            v = S[box][2 * s[0] + s[5]][8 * s[1] + 4 * s[2] + 2 * s[3] + s[4]]
            nibble = [(v >> k) & 1 for k in range(4)]
            out += nibble if self.lsb_first else nibble[::-1]
        return [out[n - 1] for n in P]

    def crypt(self, block, forward):
        bits = [self.to_bits(block)[n - 1] for n in IP]
        left, right = bits[:32], bits[32:]
        xor = lambda a, b: [p ^ q for p, q in zip(a, b)]
        if self.swap:  # textbook DES: one round shape, keys in either order
            for k in (self.keys if forward else self.keys[::-1]):
                left, right = right, xor(left, self.f(right, k))
            left, right = right, left
        elif forward:
            for k in self.keys:
                left, right = right, xor(left, self.f(right, k))
        else:  # the mirror of the forward rounds
            for k in self.keys[::-1]:
                left, right = xor(right, self.f(left, k)), left
        joined = left + right
        return self.from_bits([joined[n - 1] for n in FP])


def textbook(key, block, forward=True):
    return Des(bytes.fromhex(key), lsb_first=False, swap=True).crypt(bytes.fromhex(block), forward).hex()


def check_textbook_des():
    """Published DES answers; any wrong table entry breaks one of them."""
    assert textbook("133457799BBCDFF1", "0123456789ABCDEF") == "85e813540f0ab405"
    assert textbook("0101010101010101", "8000000000000000") == "95f8a5e5dd31d900"
    assert textbook("0E329232EA6D0D73", "8787878787878787") == "0000000000000000"
    # Iterated test: X(i+1) = E(Xi, Xi) for even i, D(Xi, Xi) for odd i.
    x = bytes.fromhex("9474B8E8C73BCA7D")
    for i in range(16):
        x = Des(x, False, True).crypt(x, forward=(i % 2 == 0))
    assert x.hex() == "1b1a2ddb4c642438", x.hex()


def login_des(key):
    return Des(key, lsb_first=True, swap=False)


def hex_words(data):
    """Lower-case hex of little-endian 32-bit words."""
    return "".join("%08x" % int.from_bytes(data[i:i + 4], "little") for i in range(0, len(data) - len(data) % 4, 4))


def encrypt_to_hex(narrow, key):
    padded = narrow + bytes(-len(narrow) % 8)
    des = login_des(key)
    return hex_words(b"".join(des.crypt(padded[i:i + 8], forward=False) for i in range(0, len(padded), 8)))


def proof(password, constant, token):
    digest = hashlib.md5(password.encode("utf-16-le") + constant.to_bytes(4, "little") + token.to_bytes(4, "little")).digest()
    a, b, c, d = (int.from_bytes(digest[i:i + 4], "little") for i in range(0, 16, 4))
    return "%08x%08x" % ((a + d + constant) & 0xFFFFFFFF, (b + c + token) & 0xFFFFFFFF)


# The defaults of CipherSettings.
KEY = b"Rw3kQz7m"
PROOF_CONSTANT = 0x5EC2A71D

BLOCKS = [
    (b"Rw3kQz7m", "0000000000000000"),
    (b"Rw3kQz7m", "0123456789abcdef"),
    (b"Rw3kQz7m", "ffffffffffffffff"),
    (bytes.fromhex("133457799bbcdff1"), "0123456789abcdef"),
    (b"\x00" * 8, "0000000000000000"),
]


def sample_text(n):
    """n printable ASCII characters that do not repeat within a block."""
    return "".join(chr(0x21 + (i * 7) % 94) for i in range(n))


PASSWORD_LENGTHS = [0, 1, 8, 9, 56, 57, 63, 127]

PROOFS = [("", 0), ("secret", 0), ("secret", 1), ("secret", 0xFFFFFFFF), ("牛牛123", 20130308), ("w" * 100, 0x12345678)]


def main():
    check_textbook_des()
    for key, plain in BLOCKS:
        des = login_des(key)
        block = bytes.fromhex(plain)
        fwd, rev = des.crypt(block, True), des.crypt(block, False)
        assert des.crypt(fwd, False) == block and des.crypt(rev, True) == block
        print('{"%s", "%s", "%s", "%s"},' % (key.hex(), plain, fwd.hex(), rev.hex()))
    print()
    for n in PASSWORD_LENGTHS:
        print('{%d, "%s"},' % (n, encrypt_to_hex(sample_text(n).encode("ascii"), KEY)))
    print()
    chinese = "中文密码"
    print("gbk  ", encrypt_to_hex(chinese.encode("gbk"), KEY))
    print("utf-8", encrypt_to_hex(chinese.encode("utf-8"), KEY))
    print()
    for password, token in PROOFS:
        print('{u"%s", %du, "%s"},' % (password if len(password) < 20 else password[0] + "*" + str(len(password)),
                                     token, proof(password, PROOF_CONSTANT, token)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
