"""Writing, locking, protecting, the EAS bit, kill, EPC write and the 18000-6B operations, each
seen in the simulator's field afterwards."""

import pytest

import vq_uhf

TAG_1 = "300833B2DDD9014000000001"
TAG_2 = "300833B2DDD9014000000002"  # access password 12345678, kill password 87654321
PASSWORD = 0x12345678
ID_6B = "E0040100A1B2C3D4"


def epcs(reader):
    return sorted(tag.epc for tag in reader.inventory())


def test_memory_write_erase_and_lock(sim):
    with vq_uhf.open(sim.com) as reader:
        reader.write(TAG_1, "user", 0, "1234ABCD")
        reader.write(TAG_1, vq_uhf.Bank.USER, 2, bytes.fromhex("0001"), block=True)
        assert reader.read(TAG_1, "user", 0, 3) == bytes.fromhex("1234ABCD0001")
        reader.erase(TAG_1, "user", 0, 1)
        assert reader.read(TAG_1, "user", 0, 2) == bytes.fromhex("0000ABCD")

        reader.lock(TAG_2, "user", "secured", password=PASSWORD)
        with pytest.raises(vq_uhf.ReaderError) as e:
            reader.write(TAG_2, "user", 0, "FFFF")
        assert e.value.code == 0x05
        reader.write(TAG_2, "user", 0, "FFFF", password="12345678")
        reader.lock_block(TAG_2, 4, password=PASSWORD)
        with pytest.raises(vq_uhf.ReaderError) as e:
            reader.write(TAG_2, "user", 5, "0001", password=PASSWORD)
        assert (e.value.code, e.value.tag_error) == (0xFC, 0x04)
        assert reader.read(TAG_2, "user", 0, 1) == bytes.fromhex("FFFF")
        with pytest.raises(ValueError, match="perma-secured"):
            reader.lock(TAG_2, "user", "sealed", password=PASSWORD)


def test_protection_eas_kill_and_epc_write(sim):
    with vq_uhf.open(sim.com) as reader:
        with pytest.raises(vq_uhf.ReaderError) as e:
            reader.protect(TAG_2, 0)
        assert e.value.code == 0x0C
        reader.protect(TAG_2, PASSWORD)
        assert epcs(reader) == [TAG_1]
        assert reader.protect_status() is False  # the first tag in the field: tag 1
        reader.unprotect(PASSWORD)
        assert epcs(reader) == [TAG_1, TAG_2]

        assert reader.eas_check() is False
        reader.eas_set(TAG_2, PASSWORD)
        assert reader.eas_check() is True
        reader.eas_clear(TAG_2, PASSWORD)
        assert reader.eas_check() is False

        with pytest.raises(vq_uhf.ReaderError) as e:
            reader.kill(TAG_2, 0x11111111)
        assert e.value.code == 0x09
        reader.kill(TAG_2, "87654321")
        assert epcs(reader) == [TAG_1]

        # One tag left in the field: the write needs no target.
        reader.write_epc("30080000000000000000002A")
        assert epcs(reader) == ["30080000000000000000002A"]


def test_iso6b(sim):
    with vq_uhf.open(sim.com) as reader:
        assert reader.inventory_6b() == [ID_6B]
        assert reader.inventory_6b("equal", 7, "D4") == [ID_6B]
        assert reader.inventory_6b(vq_uhf.Condition.UNEQUAL, 7, bytes([0xD4])) == []
        assert reader.inventory_6b("greater", 0, "E0040100A1B2C3D3") == [ID_6B]

        reader.write_6b(ID_6B, 8, "0102")
        assert reader.read_6b(ID_6B, 8, 3) == bytes.fromhex("010200")
        assert reader.lock_status_6b(ID_6B, 9) is False
        reader.lock_6b(ID_6B, 9)
        assert reader.lock_status_6b(ID_6B, 9) is True
        with pytest.raises(vq_uhf.ReaderError) as e:
            reader.write_6b(ID_6B, 8, "AABBCC")
        assert (e.value.code, e.value.written) == (0x10, 1)
        assert reader.read_6b(ID_6B, 8, 3) == bytes.fromhex("AA0200")

        with pytest.raises(ValueError, match="8 bytes"):
            reader.read_6b("E004", 8, 1)
        # The range of `vq-uhf 6b read --count`: no empty read that looks like a success.
        for count in (0, 33):
            with pytest.raises(ValueError, match=f"count {count} is outside 1..32"):
                reader.read_6b(ID_6B, 8, count)
        with pytest.raises(ValueError, match="1 to 8 bytes"):
            reader.inventory_6b("equal", 0, "")


NEW_EPC = "30080000000000000000002A"


def test_write_epc_refuses_a_field_of_several_tags_unless_any(sim):
    with vq_uhf.open(sim.com) as reader:
        with pytest.raises(vq_uhf.SeveralTagsError) as e:
            reader.write_epc(NEW_EPC)
        assert (e.value.count, e.value.code, sorted(e.value.epcs)) == (2, None, [TAG_1, TAG_2])
        assert "writing the EPC refused: 2 tags answered" in str(e.value)
        assert isinstance(e.value, vq_uhf.ReaderError)
        assert epcs(reader) == [TAG_1, TAG_2]

        reader.write_epc(NEW_EPC, any=True)
        after = epcs(reader)
        assert NEW_EPC in after and len(after) == 2 and len({TAG_1, TAG_2} & set(after)) == 1


def test_write_epc_to_a_chosen_tag_sets_its_pc_length(start_sim):
    long_epc = "E2003412013A02000D5E6F7100000010"  # 8 words, with user memory
    sim = start_sim({"gen2": [{"epc": long_epc, "user": "00" * 8}, {"epc": TAG_1}]})
    with vq_uhf.open(sim.com) as reader:
        tags = {t.epc: t for t in reader.inventory(pc=True)}
        assert tags[long_epc] == vq_uhf.Tag(long_epc, 16, 0x4400)
        assert tags[TAG_1].pc == 0x3400

        # Shorter: the PC's length bits follow, the user memory indicator stays.
        reader.write_epc(NEW_EPC, target=tags[long_epc])
        assert {t.epc: t.pc for t in reader.inventory(pc=True)} == {NEW_EPC: 0x3400,
                                                                    TAG_1: 0x3400}
        # Longer, and the same length (the EPC words alone), addressed by hex or bytes.
        reader.write_epc(long_epc, target=NEW_EPC)
        reader.write_epc("300833B2DDD90140000000FF", target=bytes.fromhex(TAG_1))
        assert {t.epc: t.pc for t in reader.inventory(pc=True)} == {
            long_epc: 0x4400, "300833B2DDD90140000000FF": 0x3400}

        with pytest.raises(vq_uhf.NoTagError):
            reader.write_epc(NEW_EPC, target=TAG_2)
        with pytest.raises(ValueError, match="one tag"):
            reader.write_epc(NEW_EPC, target=long_epc, any=True)
        with pytest.raises(ValueError, match="by its EPC"):
            reader.write_epc(NEW_EPC, target="")
        for new, words in (("30", "1 bytes"), ("00" * 64, "64 bytes"), ("", "0 bytes")):
            with pytest.raises(ValueError, match=f"new_epc has {words}, not whole words"):
                reader.write_epc(new, target=long_epc)


def test_write_epc_in_an_empty_field_is_no_tag(start_sim):
    sim = start_sim(None, "--tags", "0")
    with vq_uhf.open(sim.com) as reader:
        with pytest.raises(vq_uhf.NoTagError):
            reader.write_epc(NEW_EPC)
